// The settings report, the switch-time report and the characteristic string.
#include "driver/entry_text.h"

#include <stdio.h>

namespace pmconf {

void print_settings(const MachineEntry& entry, bool verbose)
{
    if (!verbose) return;
    printf("\n\tEnable A20 method:      %02X\n", entry.a20_enable_method);
    printf("\tDisable A20 method:     %02X\n", entry.a20_disable_method);
    printf("\tShutdown method:        %02X\n", entry.shutdown_method);
    printf("\tShutdown flags:       %04X\n", static_cast<unsigned>(entry.shutdown_flags));
    printf("\tOther flags:          %04X\n", static_cast<unsigned>(entry.other_flags));
    printf("\tBIOS checksum:    %08lX\n", static_cast<unsigned long>(entry.rom_checksum));
    printf("\n");
}

long switch_time_usec(int16_t switch_time_count)
{
    // count * 1000000 / 32000 reduced to count * 125 / 4: the same truncated
    // quotient, without the 32-bit overflow of the product above 2147 seconds.
    int32_t product = static_cast<int32_t>(switch_time_count) * 125;
    return static_cast<long>(product / 4);
}

void print_switch_time(int16_t switch_time_count)
{
    printf("\n  Protected mode switch time: %ld usec\n", switch_time_usec(switch_time_count));
    printf("  (For comparison only.  Your actual switch time may vary.)\n");
}

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One number as a "%<width>x" conversion reads it: white space skipped, then one
// to width hexadecimal digits. false when no digit follows.
bool scan_hex(const char*& text, int width, uint16_t& value)
{
    while (is_white(*text)) ++text;
    int digits = 0;
    unsigned result = 0;
    int digit;
    while (digits < width && (digit = hex_digit(*text)) >= 0) {
        result = result * 16 + static_cast<unsigned>(digit);
        ++text;
        ++digits;
    }
    value = static_cast<uint16_t>(result);
    return digits > 0;
}

}  // namespace

bool parse_characteristic(const char* text, MachineEntry& entry)
{
    static const int widths[5] = {2, 2, 2, 4, 4};
    uint16_t numbers[5];
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            if (*text != '/') return false;
            ++text;
        }
        if (!scan_hex(text, widths[i], numbers[i])) return false;
    }
    entry.a20_enable_method = static_cast<uint8_t>(numbers[0]);
    entry.a20_disable_method = static_cast<uint8_t>(numbers[1]);
    entry.shutdown_method = static_cast<uint8_t>(numbers[2]);
    entry.shutdown_flags = numbers[3];
    entry.other_flags = numbers[4];
    return true;
}

}  // namespace pmconf
