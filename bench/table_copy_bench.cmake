kesto_bench(table_copy DEPS verbora_document)
