kesto_bench(find_style DEPS verbora_model)
