// The messages about the kernel file's database, as the configurator prints them.
#include "driver/kernel_db_report.h"

namespace pmconf {

const char configurator_speaker[] = "PMCONF";

void report_open_failure(FILE* out, OpenStatus status, const char* name, const char* speaker)
{
    switch (status) {
    case OpenStatus::not_found: fprintf(out, "%s: cannot find PMCORE file: %s\n", speaker, name); break;
    case OpenStatus::access_denied:
    case OpenStatus::read_only:  // as DOS refuses a file with the read-only attribute
        fprintf(out, "%s: can't access PMCORE file: %s\n", speaker, name);
        break;
    case OpenStatus::not_regular: fprintf(out, "%s: PMCORE file is not a regular file: %s\n", speaker, name); break;
    default: break;
    }
}

bool load_database(FILE* out, FILE* file, KernelDatabase& db, const char* speaker)
{
    long behind_marker;
    if (!find_database(file, behind_marker)) {
        fprintf(out, "%s: cannot find machine database in PMCORE\n", speaker);
        return false;
    }
    switch (read_database(file, behind_marker, db)) {
    case TableStatus::read: return true;
    case TableStatus::no_memory: fprintf(out, "%s: couldn't allocate memory\n", speaker); return false;
    case TableStatus::bad_count:
        fprintf(out, "%s: machine database in PMCORE has an invalid size (%d)\n", speaker, db.count);
        return false;
    case TableStatus::truncated: fprintf(out, "%s: machine database in PMCORE is cut short\n", speaker); return false;
    }
    return false;
}

}  // namespace pmconf
