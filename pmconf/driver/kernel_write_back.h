// The write-back of a kernel file's table by the file as it is at that moment:
// the one way the configurator and pmdb change a kernel file. Under an
// exclusive lock the file is asked again whether it may be written, its marker,
// count and table are read again, the caller decides on that copy, and the
// whole table goes back where it was read, through to the medium. The file
// never changes size; only the table's bytes are written.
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
    refused,       // the lock failed, the file became read-only or holds no usable
                   // database now: nothing written, the message printed to out
    write_failed,  // the seek or the write failed: the message printed to out
};

// db.file is the kernel file as open_kernel opened it; the table db holds (read
// at the start, or none) is released first, so that the DOS build needs room for
// one table only. Afterwards db holds what was read under the lock, and db.file
// is still open in every case: close_kernel releases the lock.
WriteBack write_back_table(FILE* out, KernelDatabase& db, const char* kernel_name, TableChange change, void* context);

}  // namespace pmconf
