kesto_bench(paint_page DEPS verbora_editor)
