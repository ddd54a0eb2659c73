# The control-file reader needs only the platform layer, not the whole shell.
kesto_fuzzer(update_control DEPS kesto_platform)
target_sources(update_control_fuzz PRIVATE "${PROJECT_SOURCE_DIR}/app/shell/web_update_control.cpp")
target_include_directories(update_control_fuzz PRIVATE "${PROJECT_SOURCE_DIR}")
