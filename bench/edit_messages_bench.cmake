kesto_bench(edit_messages DEPS verbora_editor)
