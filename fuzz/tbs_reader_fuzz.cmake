if(TARGET kesto_school)
  kesto_fuzzer(tbs_reader DEPS kesto_school)
endif()
