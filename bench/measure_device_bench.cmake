kesto_bench(measure_device DEPS kesto_graphics)
