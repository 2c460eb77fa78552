// A machine entry in words: what its A20 methods, return method and flag bits
// mean, by the names of entry/machine_entry.h (pmdb list --decoded).
#pragma once

#include <cstdio>
#include <string>

#include "entry/machine_entry.h"

namespace pmdb {

// The words of an A20 method code; `disabling` for the disable method, whose
// table differs (method 4 does nothing there, 7 is only there).
std::string a20_method_words(uint8_t code, bool disabling);
// The words of a return method code.
std::string return_method_words(uint8_t code);
// The words of each set bit of the shutdown flags, or of the other flags;
// bits without a meaning are named as such.
std::string shutdown_flag_words(uint16_t flags);
std::string other_flag_words(uint16_t flags);

// The entry's fields, one a line, each indented under its db_entry line.
void print_entry_words(std::FILE* out, const pmconf::MachineEntry& entry);

}  // namespace pmdb
