kesto_fuzzer(xml DEPS verbora_accessories)
