kesto_bench(data_cursor DEPS verbora_document)
