kesto_bench(attr_text_forms DEPS verbora_model)
