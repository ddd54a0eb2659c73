kesto_bench(text_measure DEPS verbora_editor)
