kesto_bench(startup DEPS kesto_shell)
