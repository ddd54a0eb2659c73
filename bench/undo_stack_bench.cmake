kesto_bench(undo_stack DEPS verbora_model)
