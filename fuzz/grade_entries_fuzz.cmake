if(TARGET kesto_school)
  kesto_fuzzer(grade_entries DEPS kesto_school)
endif()
