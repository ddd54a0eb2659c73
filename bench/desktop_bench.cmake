kesto_bench(desktop DEPS verbora_editor)
