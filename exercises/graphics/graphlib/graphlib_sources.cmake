# The graphics layer's sources that the Linux and the DOS build share: the calls'
# rules and record, the slice rasteriser and its angle rules, the DOS screen
# file's rows and names (checked on Linux).
set(GRAPHLIB_DIR ${CMAKE_CURRENT_LIST_DIR})
set(GRAPHLIB_SHARED_SOURCES
  ${GRAPHLIB_DIR}/call_log.cpp ${GRAPHLIB_DIR}/graphlib.cpp ${GRAPHLIB_DIR}/pie_slice.cpp ${GRAPHLIB_DIR}/screen_file.cpp
  ${GRAPHLIB_DIR}/sector.cpp)
# The key wait, apart: a program without one links no console.
set(GRAPHLIB_KEY_WAIT_SOURCES ${GRAPHLIB_DIR}/key_wait.cpp)
# The call log's file by each platform's rules: Linux's is call_log_file.cpp in
# the graphlib library, DOS's this one.
set(GRAPHLIB_DOS_ONLY_SOURCES ${GRAPHLIB_DIR}/call_log_file_dos.cpp)
