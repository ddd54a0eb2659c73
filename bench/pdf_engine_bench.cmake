kesto_bench(pdf_engine DEPS kestopdf Qt6::Gui)
