kesto_bench(wp_object DEPS verbora_document)
