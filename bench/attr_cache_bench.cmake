kesto_bench(attr_cache DEPS verbora_model)
