kesto_fuzzer(dbase DEPS kesto_platform)
