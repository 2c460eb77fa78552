// Opening the championship file that the user names, by the platform's rules for
// a file a user owns: record_file_posix.cpp on Linux (only a regular file, or a
// new one, opened without waiting; a file without a write permission bit is
// kept, also from root), a DOS build its own (the read-only attribute and a
// device refused by DOS).
#pragma once

#include <cstdio>

// The file created or emptied and open to write in binary, or null when it
// cannot be opened: a missing folder, a folder, a FIFO, a device, a read-only
// file, a link to nothing.
std::FILE* open_record_file(const char* path);
