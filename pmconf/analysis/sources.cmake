# The analysis's sources: one list for the host build (analysis/CMakeLists.txt) and
# the DOS build (dos/CMakeLists.txt). Every one of them builds for DOS.
set(PMCONF_ANALYSIS_DIR ${CMAKE_CURRENT_LIST_DIR})

set(PMCONF_ANALYSIS_SOURCES
  a20.cpp
  checkpoint_check.cpp
  checkpoint_file.cpp
  checkpoint_read.cpp
  hw_8042.cpp
  probes.cpp
  prompts.cpp
  safety.cpp
  sequence.cpp
  state.cpp
  switch_engine.cpp
  timing.cpp
  trials.cpp
)
# The rule of redirected keys and lines, which both machine bindings follow.
set(PMCONF_KEY_READER_SOURCES
  key_reader.cpp
)

foreach(list PMCONF_ANALYSIS_SOURCES PMCONF_KEY_READER_SOURCES)
  list(TRANSFORM ${list} PREPEND ${PMCONF_ANALYSIS_DIR}/)
endforeach()
pmconf_check_source_lists(${PMCONF_ANALYSIS_DIR} PMCONF_ANALYSIS_SOURCES PMCONF_KEY_READER_SOURCES)
