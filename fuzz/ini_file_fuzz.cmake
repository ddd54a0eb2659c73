kesto_fuzzer(ini_file DEPS kesto_platform)
