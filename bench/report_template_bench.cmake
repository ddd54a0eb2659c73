kesto_bench(report_template DEPS verbora_merge)
