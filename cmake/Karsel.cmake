# Small helpers so that every folder declares its libraries, programs, tests and fuzz targets
# the same way.

# karsel_library(NAME SOURCES a.cpp b.cpp DEPS lib1 lib2)
function(karsel_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# karsel_program(NAME SOURCES main.cpp DEPS lib1): lands in build/bin/NAME.
function(karsel_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  # The C++ runtime goes into each program: loading and relocating the shared one costs about a
  # millisecond at every start, as long as a small tool's whole run. The sanitizer builds keep
  # the shared runtime, which their own runtime expects.
  if(NOT KARSEL_SANITIZE AND NOT KARSEL_FUZZ)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# karsel_test(NAME SOURCES x_test.cpp DEPS lib1): one GoogleTest program, its cases listed
# for ctest when the tests run (not at build time). The cases see KARSEL_BUILD_DIR (the built
# programs are in its bin/); the listing step flattens a list of settings, so there is just one.
function(karsel_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "KARSEL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# karsel_fuzz(NAME SOURCES target.cpp DEPS lib1): a fuzz target defines
# LLVMFuzzerTestOneInput. Normal builds link it with the replay driver and run it over
# fuzz/corpus/NAME and fuzz/regressions/NAME as a test; with KARSEL_FUZZ it is also built as a
# libFuzzer binary (build/fuzzers/NAME: build/fuzz/ holds the folders' own build trees, whose
# names may equal a target's).
function(karsel_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(replay_${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/Replay.cpp)
  target_include_directories(replay_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(replay_${name} PRIVATE ${A_DEPS})
  set_target_properties(replay_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_test(NAME fuzz_replay.${name}
           COMMAND replay_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name}
                   ${CMAKE_SOURCE_DIR}/fuzz/regressions/${name})
  if(KARSEL_FUZZ)
    add_executable(fuzz_${name} ${A_SOURCES})
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers
                          OUTPUT_NAME ${name})
    add_dependencies(fuzzers fuzz_${name})
  endif()
endfunction()

# karsel_subdirs(): add every direct subfolder that has a CMakeLists.txt (tools/, tests/,
# bench/, fuzz/ hold one folder per area).
function(karsel_subdirs)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(e ${entries})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${e} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${e}/CMakeLists.txt)
      add_subdirectory(${e})
    endif()
  endforeach()
endfunction()
