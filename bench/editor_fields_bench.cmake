kesto_bench(editor_fields DEPS verbora_editor)
