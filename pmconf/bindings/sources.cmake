# What the two machine bindings share (the simulated PC on Linux, dos/binding/ on
# DOS): the rule of redirected keys and lines. One list for both builds.
set(PMCONF_BINDINGS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PMCONF_KEY_READER_SOURCES
  key_reader.cpp
)
list(TRANSFORM PMCONF_KEY_READER_SOURCES PREPEND ${PMCONF_BINDINGS_DIR}/)
pmconf_check_source_lists(${PMCONF_BINDINGS_DIR} PMCONF_KEY_READER_SOURCES)
