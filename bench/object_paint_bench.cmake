kesto_bench(object_paint DEPS verbora_editor)
