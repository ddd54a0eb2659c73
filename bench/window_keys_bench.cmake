kesto_bench(window_keys DEPS kesto_shell)
