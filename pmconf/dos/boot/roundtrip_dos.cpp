// The round trips (round_trips.cpp) as a DOS program, ROUNDTRP.EXE: the same
// sequence on a BIOS under DOS, reported on standard output; status 0 after
// the last trip.
#include <stdio.h>
#include <stdlib.h>

#include "analysis/machine_services.h"
#include "dos/boot/round_trips.h"

namespace pmconf {

void report(const char* text) { fputs(text, stdout); }

[[noreturn]] void report_end() { exit(0); }

}  // namespace pmconf

int main() { pmconf::run_round_trips(pmconf::machine()); }
