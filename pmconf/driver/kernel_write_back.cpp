// The locked re-read and write-back of a kernel file's table.
#include "driver/kernel_write_back.h"

#include "driver/kernel_db_report.h"
#include "driver/platform/user_files.h"

namespace pmconf {

WriteBack write_back_table(FILE* out, KernelDatabase& db, const char* kernel_name, TableChange change, void* context)
{
    table_release(db.table);
    db.count = 0;
    switch (lock_exclusive(db.file)) {
    case LockStatus::locked: break;
    case LockStatus::held_elsewhere: return WriteBack::locked;
    case LockStatus::failed:
        fprintf(out, "PMCONF: can't lock PMCORE file: %s\n", kernel_name);
        return WriteBack::refused;
    }
    // A file made read-only since it was opened is not written.
    if (!still_writable(db.file)) {
        report_open_failure(out, OpenStatus::read_only, kernel_name);
        return WriteBack::refused;
    }
    if (!load_database(out, db.file, db))  // keeps db.file, holds no table then
        return WriteBack::refused;
    if (!change(db, context)) return WriteBack::declined;
    return write_table(out, db) == WriteStatus::written ? WriteBack::written : WriteBack::write_failed;
}

}  // namespace pmconf
