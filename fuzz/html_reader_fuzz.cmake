kesto_fuzzer(html_reader DEPS verbora_formats)
