kesto_bench(eval DEPS verbora_merge)
