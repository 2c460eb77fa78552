// The messages about the kernel file's database, as the configurator prints them.
#include "driver/kernel_db_report.h"

namespace pmconf {

// Also called by write_back_table for a file that is already open, when still_writable reports
// false under the lock.
void report_open_failure(FILE* out, OpenStatus status, const char* name)
{
    switch (status) {
    case OpenStatus::not_found: fprintf(out, "PMCONF: cannot find PMCORE file: %s\n", name); break;
    case OpenStatus::access_denied:
    case OpenStatus::read_only:  // as DOS refuses a file with the read-only attribute
        fprintf(out, "PMCONF: can't access PMCORE file: %s\n", name);
        break;
    case OpenStatus::not_regular: fprintf(out, "PMCONF: PMCORE file is not a regular file: %s\n", name); break;
    default: break;
    }
}

// May run again on a file already read, since find_database seeks back to the start itself. When
// no marker is found db stays untouched, so write_back_table empties it beforehand.
bool load_database(FILE* out, FILE* file, KernelDatabase& db)
{
    long behind_marker;
    if (!find_database(file, behind_marker)) {
        fprintf(out, "PMCONF: cannot find machine database in PMCORE\n");
        return false;
    }
    switch (read_database(file, behind_marker, db)) {
    case TableStatus::read: return true;
    case TableStatus::no_memory: fprintf(out, "PMCONF: couldn't allocate memory\n"); return false;
    // read_database leaves the rejected count in db.count for this message, with an empty table:
    // the bytes 00 10 give 4096, one above the limit.
    case TableStatus::bad_count:
        fprintf(out, "PMCONF: machine database in PMCORE has an invalid size (%d)\n", db.count);
        return false;
    case TableStatus::truncated: fprintf(out, "PMCONF: machine database in PMCORE is cut short\n"); return false;
    }
    // Reached only by a value outside the four enumerators, which counts as failure.
    return false;
}

}  // namespace pmconf
