kesto_fuzzer(band_text DEPS verbora_merge)
