kesto_bench(spellcheck DEPS verbora_editor)
