// Keyboard prompts, progress traces and decimal output of the analysis.
#include "prompts.h"

#include "analysis.h"
#include "machine_services.h"

namespace pmconf {

void wait_key()
{
    machine().dos_flush_and_read_key();
}

void ask_space_bar()
{
    machine().dos_print(", please press the space bar..");
    wait_key();
    machine().dos_print(" proceeding...\r\n");
}

void ask_space_bar_now()
{
    machine().dos_print("Please press the space bar now..");
    wait_key();
    machine().dos_print(" proceeding...\r\n");
}

void print_decimal(uint16_t n)
{
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n = static_cast<uint16_t>(n / 10);
    } while (n != 0);
    while (count > 0)
        machine().dos_print_char(digits[--count]);
}

void trace(const char* text)
{
    if (verbose)
        machine().dos_print(text);
}

}  // namespace pmconf
