kesto_bench(native_format DEPS verbora_formats)
