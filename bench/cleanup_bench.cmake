kesto_bench(cleanup DEPS verbora_editor)
