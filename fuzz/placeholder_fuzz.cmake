kesto_fuzzer(placeholder DEPS kesto_school)
