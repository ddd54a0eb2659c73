kesto_fuzzer(css_parser DEPS verbora_formats)
