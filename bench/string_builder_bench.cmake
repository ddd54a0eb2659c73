kesto_bench(string_builder DEPS verbora_model)
