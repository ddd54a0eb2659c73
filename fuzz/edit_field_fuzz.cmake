kesto_fuzzer(edit_field DEPS verbora_layout)
