kesto_bench(editor_burst DEPS verbora_editor)
