kesto_fuzzer(page_background DEPS kesto_shell)
