kesto_bench(word_count_paint DEPS kesto_shell)
