kesto_bench(pdf_export DEPS kesto_shell)
