kesto_fuzzer(xls DEPS kesto_platform)
