kesto_fuzzer(rtf_picture DEPS verbora_layout)
