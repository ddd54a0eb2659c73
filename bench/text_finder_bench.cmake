kesto_bench(text_finder DEPS verbora_document)
