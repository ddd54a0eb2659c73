kesto_bench(hit_test DEPS verbora_editor)
