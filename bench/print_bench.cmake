kesto_bench(print DEPS verbora_editor)
