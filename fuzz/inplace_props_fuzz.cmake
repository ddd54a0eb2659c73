kesto_fuzzer(inplace_props DEPS verbora_layout)
