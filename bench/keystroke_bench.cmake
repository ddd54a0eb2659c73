kesto_bench(keystroke DEPS verbora_editor Qt6::Widgets)
