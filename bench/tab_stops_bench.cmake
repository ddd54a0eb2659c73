kesto_bench(tab_stops DEPS verbora_editor)
