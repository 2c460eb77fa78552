// The machine analysis as the driver sees it, and the state the two share.
#pragma once

#include <stdint.h>

#include "../machine_entry.h"

namespace pmconf {

// Shared with the driver, one instance each for the process.
extern int16_t verbose;      // progress notes and the settings report
extern int16_t report_time;  // time the 386 switch; report the switch time
extern const char* db_name;  // base name of the copy file, or null for none

// Characterises this machine into *entry (all 16 bytes, whatever the result):
// 0 complete, 1 already in the table (db_name cleared), 2 nothing to configure,
// -1 not conclusive. table/count: the kernel's database (null and 0 for none).
// May end the process itself with return code 1.
int16_t analyze_machine(MachineEntry* entry, MachineEntry* table, int16_t count);

// Left by the analysis for the driver: the comment text (at most 80 characters,
// zero-terminated) and the whole seconds that 32000 switches took.
const char* analysis_db_comment();
int16_t switch_time_count();

// Probes the driver calls too.
uint32_t bios_checksum();  // the same value on every call within a run
int16_t cpu_is_386();

}  // namespace pmconf
