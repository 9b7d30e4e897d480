# Test helpers shared by every folder.
#
# tv_native_test(NAME SOURCES ... [LIBS ...])
#   A googletest program of the portable core, built in the native tree; each
#   test case becomes one ctest entry.
# tv_win_test(NAME SOURCES ... [LIBS ...] [TIMEOUT s])
#   A googletest program built for Windows and run under Wine as one ctest
#   entry (starting a Wine process per case would cost more than the cases).
#   Programs whose windows need the focus or the foreground take the ctest
#   RESOURCE_LOCK tv_desktop, so two of them never run at once on the one
#   X display.
# tv_fuzz_target(NAME SOURCES ... [LIBS ...])
#   A libFuzzer driver, built only in a TV_FUZZ tree (scripts/fuzz), into
#   its bin folder.

function(tv_native_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main)
  target_compile_definitions(${name} PRIVATE
    TV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

function(tv_win_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/testsupport)
  # Paths as the Windows side sees them: Wine maps the Linux root to Z:.
  target_compile_definitions(${name} PRIVATE
    TV_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}" TV_BIN_DIR="Z:${CMAKE_BINARY_DIR}/bin"
    TV_BINARY_DIR="Z:${CMAKE_BINARY_DIR}")
  add_test(NAME ${name}
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh $<TARGET_FILE:${name}> --gtest_brief=0)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

function(tv_fuzz_target name)
  if(NOT TV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()
