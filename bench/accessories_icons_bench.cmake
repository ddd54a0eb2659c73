kesto_bench(accessories_icons DEPS verbora_accessories Qt6::Widgets)
