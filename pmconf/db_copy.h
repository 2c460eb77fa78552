// The database copy file NAME.DB: a text file with carriage return and line feed
// line ends, to which each run that writes it appends one record (its lines are
// defined in db_copy_format.h).
#pragma once

#include "db_copy_format.h"
#include "machine_entry.h"

namespace pmconf {

// Appends one record to name + ".DB": the header (with_header), "; " and the
// comment, and the db_entry line. false when the file cannot be opened.
bool write_db_copy(const char* name, const char* comment, const MachineEntry& entry, bool with_header);

}  // namespace pmconf
