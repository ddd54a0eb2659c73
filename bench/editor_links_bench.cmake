kesto_bench(editor_links DEPS verbora_editor)
