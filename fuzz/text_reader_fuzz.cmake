kesto_fuzzer(text_reader DEPS verbora_formats)
