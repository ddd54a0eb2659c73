kesto_fuzzer(svg_numbers DEPS verbora_model)
