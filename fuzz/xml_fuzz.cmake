kesto_fuzzer(xml DEPS verbora_xml)
