// The round trips on a real BIOS, one sequence for the boot image (reported on
// port E9h) and the DOS program (reported through DOS): each program supplies
// report() and report_end().
#pragma once

#include "analysis/machine_services.h"

namespace pmconf {

// One line, or a piece of it, of the report.
void report(const char* text);
// After the last line: the program ends.
[[noreturn]] void report_end();

// Switches with the analysis's engine and resets of our own, each checked and
// reported on its line; ends with report_end() after "done".
[[noreturn]] void run_round_trips(const MachineServices& m);

}  // namespace pmconf
