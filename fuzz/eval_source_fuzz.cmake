kesto_fuzzer(eval_source DEPS verbora_merge)
