kesto_bench(image_rtf DEPS verbora_layout)
