// The search of the kernel file for its database marker: the format's state
// machine, exactly, in one pass over the file.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

namespace pmconf {

// The text in front of the slot count; 14 characters, no terminating zero in the file.
extern const char database_marker[];
constexpr int database_marker_length = 14;

// Searches the just opened file for the first marker; true with the offset of the
// byte behind it. A marker preceded by a third '!' is not taken. A file whose
// length cannot be measured (a device, a pipe) holds no marker.
bool find_database(FILE* file, long& behind_marker);

// The same search over the first `length` bytes from the file's start, reading
// them in blocks of block_size bytes at block; the result does not depend on the
// block size, and no byte is read twice.
bool search_marker(FILE* file, long length, uint8_t* block, size_t block_size, long& behind_marker);

}  // namespace pmconf
