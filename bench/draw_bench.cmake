kesto_bench(draw DEPS verbora_editor)
