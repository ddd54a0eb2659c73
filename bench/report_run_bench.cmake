kesto_bench(report_run DEPS verbora_merge verbora_editor)
