if(TARGET kesto_school)
  kesto_fuzzer(tb_paste_rows DEPS kesto_school)
endif()
