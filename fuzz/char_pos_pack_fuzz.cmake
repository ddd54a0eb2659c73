kesto_fuzzer(char_pos_pack DEPS verbora_model)
