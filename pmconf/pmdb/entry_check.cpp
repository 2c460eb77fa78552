// The values of each entry field that a complete analysis writes. A copy file
// gets an entry from a configure run (only when the analysis was conclusive) or
// from an analyse-only run (whatever it found): FFh in a method field means no
// method was found, and an all-zero entry is what a run that found a VCPI server
// leaves; neither describes a machine the kernel can run on.
#include "pmdb/entry_check.h"

#include <cstdio>

#include "entry/machine_entry.h"

namespace pmdb {

namespace {

// The A20 methods are the ones the searches try (disable method 7 is accepted
// when applying a method, but no search produces it).
constexpr unsigned first_a20_method = pmconf::first_searched_a20_method;
constexpr unsigned last_a20_method = pmconf::last_searched_a20_method;
// Touchdown (5) is timed but never chosen.
constexpr unsigned last_return_method = pmconf::method_386;
constexpr unsigned shutdown_flag_bits = pmconf::keep_8259_masks | pmconf::mask_all_lines | pmconf::save_coprocessor;
constexpr unsigned other_flag_bits = pmconf::first_vectra_trait;

std::string text(const char* format, unsigned value)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string method_fault(const char* name, unsigned value, unsigned first, unsigned last)
{
    if (value == pmconf::method_none) return std::string(name) + " FFh: none was found (an inconclusive analysis)";
    if (value >= first && value <= last) return "";
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s %02Xh is none the analysis writes (%02Xh to %02Xh)", name, value, first,
                  last);
    return buffer;
}

}  // namespace

std::string entry_fault(const pmconf::MachineEntry& entry)
{
    if (pmconf::is_free_slot(entry)) return "A20 enable method 00h: the mark of a free slot";
    std::string fault = method_fault("A20 enable method", entry.a20_enable_method, first_a20_method, last_a20_method);
    if (fault.empty())
        fault = method_fault("A20 disable method", entry.a20_disable_method, first_a20_method, last_a20_method);
    if (fault.empty())
        fault = method_fault("shutdown method", entry.shutdown_method, pmconf::method_code9, last_return_method);
    if (!fault.empty()) return fault;
    if ((entry.shutdown_flags & ~shutdown_flag_bits) != 0)
        return text("shutdown flags %04Xh hold bits the analysis never sets (it sets 0002h, 0004h and 0008h)",
                    entry.shutdown_flags);
    if ((entry.other_flags & ~other_flag_bits) != 0)
        return text("other flags %04Xh hold bits the analysis never sets (it sets 0008h)", entry.other_flags);
    if (entry.rom_checksum == 0) return "BIOS checksum 00000000h names no machine";
    if (entry.reserved_byte != 0 || entry.reserved_word_1 != 0 || entry.reserved_word_2 != 0)
        return "the reserved fields are not zero (the analysis leaves them zero)";
    return "";
}

}  // namespace pmdb
