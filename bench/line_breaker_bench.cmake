kesto_bench(line_breaker DEPS verbora_editor)
