kesto_bench(numbering DEPS verbora_model)
