kesto_bench(text_modules DEPS kesto_school)
