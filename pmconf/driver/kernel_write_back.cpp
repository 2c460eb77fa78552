// The locked re-read and write-back of a kernel file's table.
#include "driver/kernel_write_back.h"

#include "driver/kernel_db_report.h"
#include "driver/platform/user_files.h"

namespace pmconf {

namespace {

// Opens the file that kernel_name names now and locks it. A file put in its
// place between the open and the lock is not the one locked: it is opened in
// turn, a few times at most. On written, file is open and locked; otherwise it
// is null and the outcome said (but for locked).
WriteBack open_locked(FILE* out, const char* kernel_name, FILE*& file)
{
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        OpenStatus opened = open_kernel(kernel_name, file);
        if (opened != OpenStatus::opened) {
            if (opened == OpenStatus::other)
                fprintf(out, "PMCONF: can't access PMCORE file: %s\n", kernel_name);
            else
                report_open_failure(out, opened, kernel_name);
            return WriteBack::refused;
        }
        LockStatus lock = lock_exclusive(file);
        if (lock == LockStatus::locked && is_named(file, kernel_name)) return WriteBack::written;
        fclose(file);
        file = nullptr;
        if (lock == LockStatus::held_elsewhere) return WriteBack::locked;
        if (lock == LockStatus::failed) {
            fprintf(out, "PMCONF: can't lock PMCORE file: %s\n", kernel_name);
            return WriteBack::refused;
        }
    }
    fprintf(out, "PMCONF: PMCORE file %s keeps being replaced\n", kernel_name);
    return WriteBack::refused;
}

}  // namespace

WriteBack write_back_table(FILE* out, KernelDatabase& db, const char* kernel_name, TableChange change, void* context)
{
    table_release(db.table);
    db.table = MachineTable{};
    db.count = 0;
    const long behind_marker = db.table_offset - 2;  // where the marker ended at the start

    FILE* now = nullptr;
    WriteBack opened = open_locked(out, kernel_name, now);
    // The place found at the start holds only for the same file.
    const bool same_file = db.file != nullptr && now != nullptr && same_open_file(db.file, now);
    if (db.file != nullptr) fclose(db.file);
    db.file = now;
    if (opened != WriteBack::written) return opened;

    // A file made read-only since it was opened is not written.
    if (!still_writable(db.file)) {
        report_open_failure(out, OpenStatus::read_only, kernel_name);
        return WriteBack::refused;
    }
    if (!(same_file && reread_database(db.file, behind_marker, db)) && !load_database(out, db.file, db))
        return WriteBack::refused;  // db holds no table then
    if (!change(db, context)) return WriteBack::declined;
    return write_table(out, db) == WriteStatus::written ? WriteBack::written : WriteBack::write_failed;
}

}  // namespace pmconf
