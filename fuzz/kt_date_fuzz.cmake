kesto_fuzzer(kt_date DEPS kesto_shell)
