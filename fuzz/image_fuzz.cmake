kesto_fuzzer(image DEPS verbora_layout)
