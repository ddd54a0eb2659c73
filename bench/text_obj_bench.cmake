kesto_bench(text_obj DEPS verbora_model)
