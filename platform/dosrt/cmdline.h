// Splits the command tail of the program segment prefix into arguments. Free of
// DOS, tested on the host.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace dosrt {

// The tail as DOS stores it at offset 80h: a length byte, then the text (up to
// 127 bytes, normally ending in a carriage return, which is not part of it).
// Arguments are separated by blanks and tabs; quotes and every other character
// reach the program unchanged. The texts are copied into storage (at least 128
// bytes); argv receives at most max_args pointers after argv[0], which the caller
// fills. Returns the number of arguments stored after argv[0].
int split_command_tail(const uint8_t* tail, char* storage, char** argv, int max_args);

}  // namespace dosrt
