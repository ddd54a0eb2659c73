kesto_bench(main_window_merge DEPS kesto_shell)
