kesto_bench(selection_list DEPS kesto_shell)
