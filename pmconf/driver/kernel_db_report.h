// The configurator's messages for a kernel file that cannot be opened or holds no
// usable database, and the load that prints them; every program that opens the
// kernel file says the same.
#pragma once

#include <stdio.h>

#include "driver/kernel_db.h"

namespace pmconf {

// Each message begins with the name of the program that speaks and a colon:
// the configurator's own, or another tool's ("pmdb") that reads the same file.
extern const char configurator_speaker[];  // "PMCONF"

// "cannot find PMCORE file", "can't access PMCORE file" (also for a read-only
// file) or "PMCORE file is not a regular file" with the name; nothing for any
// other cause.
void report_open_failure(FILE* out, OpenStatus status, const char* name, const char* speaker = configurator_speaker);

// Finds and reads the database of the just opened file into db; false, with the
// message printed to out, when there is no usable one.
bool load_database(FILE* out, FILE* file, KernelDatabase& db, const char* speaker = configurator_speaker);

}  // namespace pmconf
