kesto_bench(tab_stops_add DEPS verbora_model)
