kesto_fuzzer(style_sheet DEPS verbora_model)
