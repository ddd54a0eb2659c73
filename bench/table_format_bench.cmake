kesto_bench(table_format DEPS verbora_editor)
