kesto_bench(toolbar DEPS verbora_accessories)
