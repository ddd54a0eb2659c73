kesto_fuzzer(merge_lines DEPS verbora_merge)
