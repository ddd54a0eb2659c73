kesto_bench(report_band DEPS verbora_merge)
