kesto_fuzzer(char_attr_wpss DEPS verbora_model)
