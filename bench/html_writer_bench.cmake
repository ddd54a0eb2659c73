kesto_bench(html_writer DEPS verbora_formats)
