kesto_fuzzer(layout DEPS verbora_editor verbora_formats)
