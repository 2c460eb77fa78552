// The keyboard prompts with which the analysis makes sure the keyboard still
// works after a risky step, its decimal output and its one way to give up.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"

namespace pmconf {

class AnalysisRun;

void wait_key(DosConsoleServices& console);
void ask_space_bar(DosConsoleServices& console);  // continues a line such as "A20 enabled"
void ask_space_bar_now(DosConsoleServices& console);
void print_decimal(DosConsoleServices& console, uint16_t n);

// Prints the message and ends the program with return code 1.
[[noreturn]] void fail(DosConsoleServices& console, const char* message);

// Prints text only in verbose mode (the bracketed progress traces).
void trace(const AnalysisRun& run, const char* text);

}  // namespace pmconf
