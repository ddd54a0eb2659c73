kesto_bench(template_tree DEPS kesto_shell)
