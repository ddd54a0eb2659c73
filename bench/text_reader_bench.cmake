kesto_bench(text_reader DEPS verbora_document)
