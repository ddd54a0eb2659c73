kesto_bench(table_width DEPS verbora_model)
