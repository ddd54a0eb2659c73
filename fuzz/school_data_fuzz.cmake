if(TARGET kesto_school)
  kesto_fuzzer(school_data DEPS kesto_school)
endif()
