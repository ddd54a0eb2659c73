kesto_fuzzer(field_commands DEPS verbora_model)
