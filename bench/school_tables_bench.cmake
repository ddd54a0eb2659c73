if(TARGET kesto_school)
  kesto_bench(school_tables DEPS kesto_school)
endif()
