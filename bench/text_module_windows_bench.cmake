if(TARGET kesto_school)
  kesto_bench(text_module_windows DEPS kesto_school)
endif()
