# Read by cpack (CPACK_PROJECT_CONFIG_FILE): the package's Depends from the shared
# libraries of the programs, by dpkg-shlibdeps. CPack's own run of it cannot
# read a program whose name is not ASCII (tégla), so it runs here on the build's
# programs by their paths (`programs`, set ahead of this file by CMakeLists.txt).
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "Source: pmcore-tools\n\nPackage: pmcore-tools\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${programs}
  WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE substvars ERROR_VARIABLE errors RESULT_VARIABLE failed
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT substvars MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps: ${errors}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${substvars}")
