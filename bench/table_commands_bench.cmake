kesto_bench(table_commands DEPS verbora_editor)
