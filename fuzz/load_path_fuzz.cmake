kesto_fuzzer(load_path DEPS verbora_formats)
