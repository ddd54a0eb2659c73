kesto_fuzzer(markup_tag DEPS verbora_document)
