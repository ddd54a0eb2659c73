kesto_bench(format DEPS verbora_editor)
