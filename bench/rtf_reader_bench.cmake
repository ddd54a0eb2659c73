kesto_bench(rtf_reader DEPS verbora_formats)
