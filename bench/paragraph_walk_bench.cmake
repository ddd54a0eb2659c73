kesto_bench(paragraph_walk DEPS verbora_model)
