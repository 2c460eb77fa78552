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
list(TRANSFORM PMCONF_ANALYSIS_SOURCES PREPEND ${PMCONF_ANALYSIS_DIR}/)
pmconf_check_source_lists(${PMCONF_ANALYSIS_DIR} PMCONF_ANALYSIS_SOURCES)
