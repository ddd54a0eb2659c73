kesto_bench(table_sort DEPS verbora_model)
