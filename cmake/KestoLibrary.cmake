# kesto_library(<target> [DEPS <targets...>])
# One library per source folder: every .cpp and .h beside the calling
# CMakeLists.txt belongs to it. New files are picked up at the next build.
function(kesto_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# kesto_test(<name> <source folder> [DEPS <targets...>] [PARTS <part>=<suites>...])
# One test program per source folder: every *_test.cpp in it. Each PART runs
# the named test suites (a gtest filter such as "PeerPages.*") as a test of
# its own, so that long suites run beside the rest of the program's tests.
function(kesto_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;PARTS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(_rest "")
  set(_tests "")
  foreach(_part ${ARG_PARTS})
    string(REPLACE "=" ";" _pair "${_part}")
    list(GET _pair 0 _part_name)
    list(GET _pair 1 _suites)
    add_test(NAME ${name}_${_part_name} COMMAND ${name} --gtest_brief=1 "--gtest_filter=${_suites}")
    list(APPEND _tests ${name}_${_part_name})
    string(APPEND _rest ":${_suites}")
  endforeach()
  if(_rest)
    string(SUBSTRING "${_rest}" 1 -1 _rest)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 "--gtest_filter=-${_rest}")
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  endif()
  list(APPEND _tests ${name})
  set_tests_properties(${_tests} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()
