kesto_fuzzer(choice_list DEPS kesto_shell)
