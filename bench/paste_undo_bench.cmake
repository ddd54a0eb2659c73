kesto_bench(paste_undo DEPS verbora_document)
