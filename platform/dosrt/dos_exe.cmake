# The DOS toolchain and add_dos_exe, the one way a real-mode DOS program of this
# repository is built: g++ -m16, nasm and GNU ld, with the runtime of this folder.
# Included from the top CMakeLists.txt, so that every tree may call it. The .EXE
# files land in <build>/bin/dos/.
#
# DOS_TOOLCHAIN_FOUND is false when g++, nasm or ld is missing; the DOS programs
# are then left out (callers check it before add_dos_exe).

set(DOS_RUNTIME_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DOS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin/dos)

# The 16-bit code generator is GNU's (-m16), whatever compiler the host build uses.
find_program(DOS_GXX NAMES g++ x86_64-linux-gnu-g++)
find_program(DOS_NASM nasm)
find_program(DOS_LD NAMES ld.bfd ld)
find_program(DOS_OBJCOPY NAMES objcopy x86_64-linux-gnu-objcopy)
set(DOS_TOOLCHAIN_FOUND TRUE)
if(NOT DOS_GXX OR NOT DOS_NASM OR NOT DOS_LD OR NOT DOS_OBJCOPY)
  set(DOS_TOOLCHAIN_FOUND FALSE)
  message(STATUS "DOS: g++, nasm, ld or objcopy not found; the DOS programs are not built")
  return()
endif()

execute_process(COMMAND ${DOS_GXX} -print-file-name=include
  OUTPUT_VARIABLE DOS_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

set(DOS_CXX_FLAGS
  -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib
  -fno-pic -fno-pie -Os -fno-asynchronous-unwind-tables -fno-stack-protector
  -fno-threadsafe-statics -mno-sse -mno-mmx
  # The loops of memcpy and memset must not become calls to themselves.
  -fno-tree-loop-distribute-patterns
  -ffunction-sections -fdata-sections
  -Wall -Wextra
  # Only our runtime's headers and the compiler's freestanding ones.
  -nostdinc -isystem ${DOS_GCC_INCLUDE} -isystem ${DOS_RUNTIME_DIR}/include)
if(STRICT_WARNINGS)
  list(APPEND DOS_CXX_FLAGS ${STRICT_WARNING_FLAGS})
endif()

set(DOS_RUNTIME_SOURCES
  ${DOS_RUNTIME_DIR}/clock.cpp ${DOS_RUNTIME_DIR}/cmdline.cpp ${DOS_RUNTIME_DIR}/cxx.cpp ${DOS_RUNTIME_DIR}/dos.cpp
  ${DOS_RUNTIME_DIR}/environment.cpp ${DOS_RUNTIME_DIR}/float_digits.cpp ${DOS_RUNTIME_DIR}/float_parse.cpp
  ${DOS_RUNTIME_DIR}/format.cpp ${DOS_RUNTIME_DIR}/heap.cpp ${DOS_RUNTIME_DIR}/iostream.cpp ${DOS_RUNTIME_DIR}/math.cpp
  ${DOS_RUNTIME_DIR}/numbers.cpp ${DOS_RUNTIME_DIR}/pair_replacement.cpp ${DOS_RUNTIME_DIR}/start.cpp ${DOS_RUNTIME_DIR}/stdio.cpp ${DOS_RUNTIME_DIR}/stream_parse.cpp
  ${DOS_RUNTIME_DIR}/string.cpp)
# The includes the DOS test programs share (dos_print.inc: their console output).
set(DOS_TEST_ASM_DIR ${PROJECT_SOURCE_DIR}/tests/support)
set(DOS_RUNTIME_ASM ${DOS_RUNTIME_DIR}/crt0.asm ${DOS_RUNTIME_DIR}/dosint.asm)
include(${DOS_RUNTIME_DIR}/i286/i286.cmake)

# add_dos_exe(<target> <FILE.EXE> SOURCES <c++...> [ASM <nasm...>]
#             [INCLUDE_ROOT <dir>] [FLAGS <compiler flags...>] [RUNS_ON_80286]
#             [NEEDS_COPROCESSOR]
#             [LINKER_SCRIPT <file> RUNTIME <c++...> RUNTIME_ASM <nasm...>]
#             [ASM_INCLUDES <dir...>] [ASM_DEPENDS <file...>] [EXCLUDE_FROM_ALL])
# builds one DOS program from the given sources and the runtime (by default the
# whole runtime and the .EXE layout of exe.ld; a boot image names its own) into
# bin/dos/. Includes name their folder from INCLUDE_ROOT (a tree's own root, as
# in its host build) or from the top of the repository ("platform/dosrt/dos.h").
# RUNS_ON_80286: the start-up (crt0.asm) takes an 80286 too and installs the
# 80286 handler there (i286/), which is linked in. Not for a program with x87
# instructions, which an 80286 would need an 80287 for.
# NEEDS_COPROCESSOR: the start-up ends the program with a message where it
# finds no coprocessor (a program that computes with floats).
# nasm finds its includes in ASM_INCLUDES; ASM_DEPENDS are files the build makes
# before any of them is assembled (generated includes). EXCLUDE_FROM_ALL: built
# only when asked for by its target (a benchmark's variant).
function(add_dos_exe target exe_name)
  cmake_parse_arguments(ARG "RUNS_ON_80286;NEEDS_COPROCESSOR;EXCLUDE_FROM_ALL" "LINKER_SCRIPT;INCLUDE_ROOT" "SOURCES;ASM;FLAGS;RUNTIME;RUNTIME_ASM;ASM_INCLUDES;ASM_DEPENDS" ${ARGN})
  set(dos_program FALSE)
  if(NOT ARG_LINKER_SCRIPT)
    set(dos_program TRUE)
    set(ARG_LINKER_SCRIPT ${DOS_RUNTIME_DIR}/exe.ld)
    set(ARG_RUNTIME ${DOS_RUNTIME_SOURCES})
    set(ARG_RUNTIME_ASM ${DOS_RUNTIME_ASM})
  endif()
  set(asm_flags -I ${DOS_I286_DIR}/)
  if(ARG_RUNS_ON_80286)
    list(APPEND asm_flags -DRUNS_ON_80286)
    list(APPEND ARG_RUNTIME_ASM ${DOS_I286_HANDLER_UNIT})
  endif()
  if(ARG_NEEDS_COPROCESSOR)
    list(APPEND asm_flags -DNEEDS_COPROCESSOR)
  endif()
  foreach(dir IN LISTS ARG_ASM_INCLUDES)
    list(APPEND asm_flags -I ${dir}/)
  endforeach()
  set(include_flags)
  if(ARG_INCLUDE_ROOT)
    list(APPEND include_flags -I${ARG_INCLUDE_ROOT})
  endif()
  list(APPEND include_flags -I${PROJECT_SOURCE_DIR})
  set(object_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.objects)
  set(objects)
  foreach(source IN LISTS ARG_SOURCES ARG_RUNTIME)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(MAKE_C_IDENTIFIER ${relative} object_name)
    set(object ${object_dir}/${object_name}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${object_dir}
      COMMAND ${DOS_GXX} ${DOS_CXX_FLAGS} ${ARG_FLAGS} ${include_flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "DOS C++ ${relative}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  foreach(source IN LISTS ARG_ASM ARG_RUNTIME_ASM)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(MAKE_C_IDENTIFIER ${relative} object_name)
    set(object ${object_dir}/${object_name}.ao)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${object_dir}
      # The dependencies in a pass of their own: nasm's -MD, while assembling,
      # leaves the included files out (2.16.01), -M names them.
      COMMAND ${DOS_NASM} -f elf32 ${asm_flags} -M -MF ${object}.d -MT ${object} ${source}
      COMMAND ${DOS_NASM} -f elf32 ${asm_flags} -o ${object} ${source}
      DEPENDS ${source} ${ARG_ASM_DEPENDS}
      DEPFILE ${object}.d
      COMMENT "DOS nasm ${relative}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  # Linked as ELF, where --gc-sections drops every function and datum that
  # nothing reaches (a binary output keeps them all), then copied out as the
  # linker script lays the file.
  set(exe ${DOS_OUTPUT_DIR}/${exe_name})
  set(elf ${object_dir}/${exe_name}.elf)
  set(forms_check)
  # A DOS program may meet an 80286; a boot image of its own layout runs on the
  # emulators' 80386 only.
  if((dos_program OR ARG_RUNS_ON_80286) AND TARGET dos_instruction_forms)
    set(forms_check COMMAND dos_instruction_forms --check ${DOS_I286_FORMS} --list ${object_dir}/${exe_name}.forms ${elf})
  endif()
  add_custom_command(OUTPUT ${exe}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OUTPUT_DIR}
    COMMAND ${DOS_LD} -m elf_i386 --oformat elf32-i386 --gc-sections --no-check-sections -z noexecstack
            -T ${ARG_LINKER_SCRIPT} -Map ${object_dir}/${exe_name}.map -o ${elf} ${objects}
    ${forms_check}
    COMMAND ${DOS_OBJCOPY} -O binary ${elf} ${exe}
    DEPENDS ${objects} ${ARG_LINKER_SCRIPT} ${DOS_I286_FORMS} $<TARGET_NAME_IF_EXISTS:dos_instruction_forms>
    COMMENT "DOS link ${exe_name}"
    VERBATIM)
  if(ARG_EXCLUDE_FROM_ALL)
    add_custom_target(${target} DEPENDS ${exe})
  else()
    add_custom_target(${target} ALL DEPENDS ${exe})
  endif()
  # Which target makes each file of bin/dos/, for builds that take the files by
  # name (the DOS disk image).
  set_property(GLOBAL PROPERTY DOS_EXE_TARGET_${exe_name} ${target})
endfunction()

# add_dos_com(<target> <FILE.COM> <source.asm>) assembles one flat .COM program
# by nasm (no runtime) into bin/dos/; the source is named from the calling folder.
function(add_dos_com target com_name source)
  set(com ${DOS_OUTPUT_DIR}/${com_name})
  add_custom_command(OUTPUT ${com}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OUTPUT_DIR}
    COMMAND ${DOS_NASM} -f bin -I ${DOS_TEST_ASM_DIR}/ -M -MF ${com}.d -MT ${com} ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    COMMAND ${DOS_NASM} -f bin -I ${DOS_TEST_ASM_DIR}/ -o ${com} ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    DEPFILE ${com}.d
    COMMENT "DOS nasm ${com_name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${com})
endfunction()
