# cmake -DICONV=<iconv> -DIN=<UTF-8 text> -DOUT=<file> -P dos_text.cmake
# Writes IN as a DOS text: code page 437, every line ended by CR LF. A character
# that code page 437 lacks stops the build rather than reach the disk garbled.
execute_process(COMMAND ${ICONV} -f UTF-8 -t CP437 ${IN}
  OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${IN}: not all of it is in code page 437: ${error}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
