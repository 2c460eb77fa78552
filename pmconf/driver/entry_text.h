// The text forms of a machine entry: the settings report, the switch-time report
// and the characteristic string of the -f option.
#pragma once

#include <stdint.h>

#include "entry/machine_entry.h"

namespace pmconf {

// The settings report; prints nothing at all unless verbose is on.
void print_settings(const MachineEntry& entry, bool verbose);

// One switch's time in microseconds from the seconds that 32000 switches took.
long switch_time_usec(int16_t switch_time_count);
void print_switch_time(int16_t switch_time_count);

// Puts "ee/dd/ss/ffff/oooo" (hexadecimal) into bytes 0 to 6 of entry; false, with
// entry untouched, when fewer than five numbers can be read.
bool parse_characteristic(const char* text, MachineEntry& entry);

}  // namespace pmconf
