kesto_fuzzer(wp_object_ole DEPS verbora_model)
