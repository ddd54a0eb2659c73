kesto_fuzzer(pdf_page_stream DEPS kestopdf)
