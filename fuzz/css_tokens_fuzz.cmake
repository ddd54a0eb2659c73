kesto_fuzzer(css_tokens DEPS verbora_model)
