# The driver's sources: one list for the host build (driver/CMakeLists.txt) and the
# DOS build (dos/CMakeLists.txt).
set(PMCONF_DRIVER_DIR ${CMAKE_CURRENT_LIST_DIR})

# Everything of the driver that needs no machine: options, entry texts, the kernel
# file's database and its write-back, the copy file and the ROM text search.
set(PMCONF_CORE_SOURCES
  options.cpp
  entry_text.cpp
  kernel_db.cpp
  marker_search.cpp
  kernel_db_report.cpp
  kernel_write_back.cpp
  bios_id.cpp
  db_copy_format.cpp
  db_copy.cpp
  db_copy_reader.cpp
)
# The program's entry and the configure run over the machine services.
set(PMCONF_RUN_SOURCES
  main.cpp
  driver.cpp
)
# The file-system services of platform/user_files.h on the host; the DOS build's
# are the DOS binding's (dos/binding/dos_files.cpp).
set(PMCONF_HOST_ONLY_SOURCES
  platform/posix_files.cpp
)

set(PMCONF_DRIVER_LISTS PMCONF_CORE_SOURCES PMCONF_RUN_SOURCES PMCONF_HOST_ONLY_SOURCES)
foreach(list IN LISTS PMCONF_DRIVER_LISTS)
  list(TRANSFORM ${list} PREPEND ${PMCONF_DRIVER_DIR}/)
endforeach()
pmconf_check_source_lists(${PMCONF_DRIVER_DIR} ${PMCONF_DRIVER_LISTS})
pmconf_check_source_lists(${PMCONF_DRIVER_DIR}/platform ${PMCONF_DRIVER_LISTS})
