kesto_bench(ftp_upload DEPS kesto_ftp)
# The local FTPS server of the tests and its certificate.
target_include_directories(ftp_upload_bench PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(ftp_upload_bench PRIVATE KESTO_SOURCE="${PROJECT_SOURCE_DIR}")
