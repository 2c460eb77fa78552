// Keyboard prompts, progress traces and decimal output of the analysis.
#include "analysis/prompts.h"

#include "analysis/run_context.h"

namespace pmconf {

// Console helpers for the analysis: prompts that wait for a key and then report that work goes on,
// a decimal printer, a verbose-only trace and an exit with an error message.
void wait_key(DosConsoleServices& console) { console.dos_flush_and_read_key(); }

void ask_space_bar(DosConsoleServices& console)
{
    console.dos_print(", please press the space bar..");
    wait_key(console);
    console.dos_print(" proceeding...\r\n");
}

void ask_space_bar_now(DosConsoleServices& console)
{
    console.dos_print("Please press the space bar now..");
    wait_key(console);
    console.dos_print(" proceeding...\r\n");
}

void print_decimal(DosConsoleServices& console, uint16_t n)
{
    // Five digits are enough for the largest value, 65535. They are stored lowest first, so 120
    // becomes 0, 2, 1 and is printed from the end.
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n = static_cast<uint16_t>(n / 10);
    } while (n != 0);
    while (count > 0) console.dos_print_char(digits[--count]);
}

void fail(DosConsoleServices& console, const char* message)
{
    console.dos_print(message);
    console.dos_exit(1);
    __builtin_unreachable();
}

void trace(const AnalysisRun& run, const char* text)
{
    if (run.settings().verbose) run.console().dos_print(text);
}

}  // namespace pmconf
