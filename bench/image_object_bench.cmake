kesto_bench(image_object DEPS verbora_layout)
