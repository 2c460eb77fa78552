// The database copy file NAME.DB: a text file with carriage return and line feed
// line ends, to which each run that writes it adds one record at the end (its
// lines are defined in db_copy_format.h).
#pragma once

#include "driver/db_copy_format.h"
#include "entry/machine_entry.h"

namespace pmconf {

// Adds one record to name + ".DB": the header (with_header), "; " and the
// comment, and the db_entry line. The file is replaced whole by a copy with the
// record behind what it held, so that a crash leaves the old file or the new
// one, never a torn record. false (the message printed) when the file cannot be
// opened, is not a regular file, is read-only, or the new one cannot be written;
// the file is then unchanged.
bool write_db_copy(const char* name, const char* comment, const MachineEntry& entry, bool with_header);

// Whether name + ".DB" holds a db_entry line of this entry.
bool db_copy_holds(const char* name, const MachineEntry& entry);

}  // namespace pmconf
