kesto_fuzzer(editor_text DEPS verbora_editor)
