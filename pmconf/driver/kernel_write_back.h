// The write-back of a kernel file's table by the file as it is at that moment:
// the one way the configurator and pmdb change a kernel file. Under an
// exclusive lock the kernel file is opened again by its name, so that a file
// put in its place (or removed) during the run is seen, and asked again whether
// it may be written; its marker, count and table are read again (at the place
// found before when it is the same file and they are still there, else by a new
// search), the caller decides on that copy, and the whole table goes back where
// it was read, through to the medium. The file never changes size; only the
// table's bytes are written.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "driver/kernel_db.h"

namespace pmconf {

// Decides on the table as the file holds it now: changes slots of now.table
// (place_entry) and returns true to have the table written, or false to write
// nothing (having said why).
typedef bool (*TableChange)(KernelDatabase& now, void* context);

enum class WriteBack : uint8_t {
    written,       // the table is in the file; the file stays locked until close_kernel
    declined,      // change returned false: nothing written
    locked,        // another program kept the lock (lock_exclusive): nothing written, nothing said
    refused,       // the name holds no kernel file that may be written now (gone,
                   // read-only, not a regular file), the lock failed, or the file
                   // holds no usable database: nothing written, the message printed to out
    write_failed,  // the seek or the write failed: the message printed to out
};

// db.file is the kernel file as open_kernel opened it at the start, or null
// when none was (nothing is remembered of it then); the table db holds (read
// at the start, or none) is released first, so that the DOS build needs room
// for one table only. Afterwards db holds what was read under the lock, and
// db.file is the file the name holds now, locked, or null when the name holds
// no file that could be opened: close_kernel releases the lock.
WriteBack write_back_table(FILE* out, KernelDatabase& db, const char* kernel_name, TableChange change, void* context);

}  // namespace pmconf
