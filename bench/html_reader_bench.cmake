kesto_bench(html_reader DEPS verbora_formats)
