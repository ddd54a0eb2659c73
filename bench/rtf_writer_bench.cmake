kesto_bench(rtf_writer DEPS verbora_formats)
