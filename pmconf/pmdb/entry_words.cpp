// A machine entry in words.
#include "pmdb/entry_words.h"

#include <cinttypes>

namespace pmdb {

namespace {

// Upper-case hexadecimal, zero-padded: hex(8, 4) gives 0008. digits is the least width, so a
// larger value is printed in full, not cut.
std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

struct FlagWords {
    uint16_t bit;
    const char* words;
};

// Puts the raw value first, then the words in table order. Other flags 0018h, with only 0008h in
// the table, become "0018h the first kind of Vectra, bits 0010h without a meaning"; zero ends
// early as "0000h none".
std::string flag_words(uint16_t flags, const FlagWords* table, size_t size)
{
    std::string text = hex(flags, 4) + "h";
    if (flags == 0) return text + " none";
    uint16_t known = 0;
    // A space sets the first item off from the number and a comma each later one. When no table
    // bit matched, the unknown bits are the first item and get the space.
    const char* separator = " ";
    for (size_t i = 0; i < size; ++i) {
        if ((flags & table[i].bit) == 0) continue;
        known = static_cast<uint16_t>(known | table[i].bit);
        text = text + separator + table[i].words;
        separator = ", ";
    }
    // Bits that no table row claimed are still shown, so a damaged or foreign entry is not listed
    // as if it were fully understood.
    uint16_t unknown = static_cast<uint16_t>(flags & ~known);
    if (unknown != 0) text = text + separator + "bits " + hex(unknown, 4) + "h without a meaning";
    return text;
}

}  // namespace

// words stays null for a code without a meaning in the chosen direction, and the last line turns
// that into "not a method". Code 07h reads "07 no action" for the disable method but "07 not a
// method" for the enable method.
std::string a20_method_words(uint8_t code, bool disabling)
{
    const char* words = nullptr;
    switch (code) {
    case pmconf::a20_kbc_with_pulse: words = "8042 output port, then its FFh command"; break;
    case pmconf::a20_kbc: words = "8042 output port, without the FFh command"; break;
    case pmconf::a20_port_92: words = "system control port 92h"; break;
    case pmconf::a20_port_f2: words = disabling ? "port F2h, whose disabling does nothing" : "port F2h"; break;
    case pmconf::a20_off_by_itself: words = disabling ? "no action" : nullptr; break;
    case pmconf::method_none: words = "none found"; break;
    default: break;
    }
    return hex(code, 2) + " " + (words ? words : "not a method");
}

// Knows more codes than entry_fault accepts: Touchdown and FFh have words here, since run_list
// prints a table's occupied slots without that check.
std::string return_method_words(uint8_t code)
{
    const char* words = nullptr;
    switch (code) {
    case pmconf::method_code9: words = "processor reset, shutdown code 09h"; break;
    case pmconf::method_codeA: words = "processor reset, shutdown code 0Ah"; break;
    case pmconf::method_code9P: words = "processor reset, shutdown code 09h with the split frame"; break;
    case pmconf::method_386: words = "the 80386 leaves protected mode itself, no reset"; break;
    case pmconf::method_touchdown: words = "Touchdown reset switch"; break;
    case pmconf::method_none: words = "none found"; break;
    default: break;
    }
    return hex(code, 2) + " " + (words ? words : "not a method");
}

std::string shutdown_flag_words(uint16_t flags)
{
    static constexpr FlagWords table[] = {
        {pmconf::keep_8259_masks, "save and restore the 8259 masks around the switch"},
        {pmconf::mask_all_lines, "mask every interrupt line during the switch"},
        {pmconf::save_coprocessor, "save the coprocessor"},
    };
    return flag_words(flags, table, sizeof table / sizeof table[0]);
}

std::string other_flag_words(uint16_t flags)
{
    static constexpr FlagWords table[] = {{pmconf::first_vectra_trait, "the first kind of Vectra"}};
    return flag_words(flags, table, sizeof table / sizeof table[0]);
}

void print_entry_words(std::FILE* out, const pmconf::MachineEntry& entry)
{
    std::fprintf(out, "    Enable A20 method:  %s\n", a20_method_words(entry.a20_enable_method, false).c_str());
    std::fprintf(out, "    Disable A20 method: %s\n", a20_method_words(entry.a20_disable_method, true).c_str());
    std::fprintf(out, "    Shutdown method:    %s\n", return_method_words(entry.shutdown_method).c_str());
    std::fprintf(out, "    Shutdown flags:     %s\n", shutdown_flag_words(entry.shutdown_flags).c_str());
    std::fprintf(out, "    Other flags:        %s\n", other_flag_words(entry.other_flags).c_str());
    std::fprintf(out, "    BIOS checksum:      %08" PRIX32 "\n", entry.rom_checksum);
}

}  // namespace pmdb
