# The check that every DOS program holds only instruction forms that the 80286
# handler carries out (forms.txt, the one list of them). dos_instruction_forms
# is a host program; add_dos_exe runs it on each linked program and writes the
# program's forms with their counts beside its map (<name>.forms).
set(DOS_I286_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DOS_I286_FORMS ${DOS_I286_DIR}/forms.txt)
# The handler as a unit of a program's link (add_dos_exe's RUNS_ON_80286).
set(DOS_I286_HANDLER_UNIT ${DOS_I286_DIR}/runtime_handler.asm)
find_program(DOS_OBJDUMP NAMES objdump x86_64-linux-gnu-objdump)
if(DOS_OBJDUMP AND NOT TARGET dos_instruction_forms)
  add_executable(dos_instruction_forms ${DOS_I286_DIR}/instruction_forms.cpp)
  target_compile_definitions(dos_instruction_forms PRIVATE DOS_OBJDUMP="${DOS_OBJDUMP}")
endif()

if(BUILD_TESTING AND TARGET dos_instruction_forms AND DOS_NASM)
  set(fixture ${CMAKE_BINARY_DIR}/platform/dosrt/i286/forms_fixture.o)
  add_custom_command(OUTPUT ${fixture}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/platform/dosrt/i286
    COMMAND ${DOS_NASM} -f elf32 -o ${fixture} ${DOS_I286_DIR}/tests/forms_fixture.asm
    DEPENDS ${DOS_I286_DIR}/tests/forms_fixture.asm
    COMMENT "DOS nasm forms_fixture.asm"
    VERBATIM)
  add_custom_target(dos_forms_fixture DEPENDS ${fixture})
  add_executable(dos_instruction_forms_tests ${DOS_I286_DIR}/tests/instruction_forms_test.cpp)
  target_compile_definitions(dos_instruction_forms_tests PRIVATE
    FORMS_TOOL="$<TARGET_FILE:dos_instruction_forms>" FORMS_FIXTURE="${fixture}")
  target_link_libraries(dos_instruction_forms_tests PRIVATE GTest::gtest_main)
  add_dependencies(dos_instruction_forms_tests dos_instruction_forms dos_forms_fixture)
  gtest_discover_tests(dos_instruction_forms_tests)
endif()

# The handler's table test program, run on DOSBox-X's 80286 and 80386.
if(DOS_NASM)
  set(DOS_I286_TABLE ${DOS_OUTPUT_DIR}/I286TAB.COM)
  add_custom_command(OUTPUT ${DOS_I286_TABLE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OUTPUT_DIR}
    COMMAND ${DOS_NASM} -f bin -I ${DOS_I286_DIR}/ -o ${DOS_I286_TABLE} ${DOS_I286_DIR}/tests/i286tab.asm
    DEPENDS ${DOS_I286_DIR}/tests/i286tab.asm ${DOS_I286_DIR}/tests/i286tab_ext.inc
            ${DOS_I286_DIR}/tests/i286tab_x87.inc ${DOS_I286_DIR}/handler.asm
            ${DOS_I286_DIR}/handler_ext.asm ${DOS_I286_DIR}/handler_x87.asm
    COMMENT "DOS nasm I286TAB.COM"
    VERBATIM)
  add_custom_target(dos_i286_table ALL DEPENDS ${DOS_I286_TABLE})
endif()

# STEPCNT.COM, the single-step counter of how often each instruction of a DOS
# program runs (tools/count_forms.sh runs it on DOSBox-X's 80386).
if(DOS_NASM)
  set(DOS_STEP_COUNTER ${DOS_OUTPUT_DIR}/STEPCNT.COM)
  add_custom_command(OUTPUT ${DOS_STEP_COUNTER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OUTPUT_DIR}
    COMMAND ${DOS_NASM} -f bin -o ${DOS_STEP_COUNTER} ${DOS_I286_DIR}/tools/stepcnt.asm
    DEPENDS ${DOS_I286_DIR}/tools/stepcnt.asm
    COMMENT "DOS nasm STEPCNT.COM"
    VERBATIM)
  add_custom_target(dos_step_counter ALL DEPENDS ${DOS_STEP_COUNTER})
endif()
