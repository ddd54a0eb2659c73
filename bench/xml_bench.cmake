kesto_bench(xml DEPS verbora_xml)
