kesto_fuzzer(rtf_reader DEPS verbora_formats)
