kesto_bench(editor_codes DEPS verbora_editor)
