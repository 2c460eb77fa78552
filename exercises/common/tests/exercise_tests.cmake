# How the exercises' test programs are built and found by ctest.

# A dialogue test program: the built PROGRAMS driven on a pseudo-terminal or on
# pipes (exercise_dialogue_tests).
#   add_exercise_dialogue_tests(target SOURCES a.cpp ... PROGRAMS prog ...)
function(add_exercise_dialogue_tests target)
  cmake_parse_arguments(arg "" "" "SOURCES;PROGRAMS" ${ARGN})
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE exercise_dialogue_tests GTest::gtest_main)
  add_dependencies(${target} ${arg_PROGRAMS})
  gtest_discover_tests(${target})
endfunction()

# A DOS comparison test program (dos_comparison.h): PROGRAMS names the Linux
# builds and their DOS targets. Built only where the DOS toolchain is.
#   add_exercise_dos_tests(target SOURCES a.cpp ... PROGRAMS prog dos_prog ...)
function(add_exercise_dos_tests target)
  if(NOT DOS_TOOLCHAIN_FOUND)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;PROGRAMS" ${ARGN})
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE exercise_dos_comparison GTest::gtest_main)
  add_dependencies(${target} ${arg_PROGRAMS})
  gtest_discover_tests(${target} PROPERTIES ${EMULATOR_TEST_PROPERTIES} DISCOVERY_TIMEOUT 30)
endfunction()
