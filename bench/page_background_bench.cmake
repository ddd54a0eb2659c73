kesto_bench(page_background DEPS kesto_shell)
