kesto_bench(table_add DEPS verbora_editor)
