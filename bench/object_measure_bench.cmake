kesto_bench(object_measure DEPS verbora_editor)
