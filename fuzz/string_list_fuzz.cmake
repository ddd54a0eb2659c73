kesto_fuzzer(string_list DEPS kesto_platform)
