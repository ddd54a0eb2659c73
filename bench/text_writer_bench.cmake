kesto_bench(text_writer DEPS verbora_document)
