kesto_bench(numbered_page DEPS verbora_editor)
