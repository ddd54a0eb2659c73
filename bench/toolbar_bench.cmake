kesto_bench(toolbar DEPS verbora_accessories)
# Building and laying out the toolbar, in a file of its own.
target_sources(toolbar_bench PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/toolbar_bench_build.cpp")
target_include_directories(toolbar_bench PRIVATE "${PROJECT_SOURCE_DIR}")
