// Which entries pass as written by the analysis, and what the others are told.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pmdb/entry_check.h"

namespace {

using pmconf::MachineEntry;

// Tests entry_fault from both sides: entries that have to pass give an empty string, the others
// give an exact message. The refused entries are made by changing a copy of one good entry, so the
// message can be put down to that change. The two tables together mark the borders of what may
// enter a merged file or a kernel's table.
TEST(EntryCheck, EntriesTheAnalysisWrites)
{
    // Enable and disable methods need not match: 1 goes with 4 and 4 with 1. Shutdown flags 000Eh
    // are the three permitted bits at once, 0002h + 0004h + 0008h. Checksums 1 and FFFFFFFFh are
    // the ends of the valid range.
    const std::vector<std::pair<const char*, MachineEntry>> valid = {
        {"AT, code A", {2, 2, 2, 0, 0, 0x5536306D, 0, 0, 0}},
        {"PS/2", {3, 3, 2, 0, 0, 0x5F222751, 0, 0, 0}},
        {"first Vectra", {2, 2, 3, 0, 0x0008, 0x1234, 0, 0, 0}},
        {"masks kept, lines masked, coprocessor saved", {1, 4, 3, 0x000E, 0, 1, 0, 0, 0}},
        {"port F2h, 386 switch", {4, 1, 4, 0, 0, 0xFFFFFFFF, 0, 0, 0}},
    };
    for (const auto& [name, e] : valid) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pmdb::entry_fault(e), "");
    }
}

TEST(EntryCheck, EntriesTheAnalysisCannotHaveWritten)
{
    // The same values as the first valid row above, so it has no fault of its own that could hide
    // the one a case puts in.
    const MachineEntry good{2, 2, 2, 0, 0, 0x5536306D, 0, 0, 0};
    struct Case {
        const char* name;
        std::function<void(MachineEntry&)> change;
        std::string fault;
    };
    // The free slot zeroes the whole entry, yet only the enable method is reported, because the
    // first faulty field decides the message. The flag messages show the whole value: 0003h is the
    // permitted 0002h plus 0001h, and 000Ch is the permitted 0008h plus 0004h, a bit that is valid
    // in the shutdown flags but not here.
    const std::vector<Case> cases = {
        {"free slot", [](MachineEntry& e) { e = MachineEntry{}; }, "A20 enable method 00h: the mark of a free slot"},
        {"no enable method", [](MachineEntry& e) { e.a20_enable_method = 0xFF; },
         "A20 enable method FFh: none was found (an inconclusive analysis)"},
        {"enable method 5", [](MachineEntry& e) { e.a20_enable_method = 5; },
         "A20 enable method 05h is none the analysis writes (01h to 04h)"},
        {"disable method 0", [](MachineEntry& e) { e.a20_disable_method = 0; },
         "A20 disable method 00h is none the analysis writes (01h to 04h)"},
        {"disable method 7, never found by a search", [](MachineEntry& e) { e.a20_disable_method = 7; },
         "A20 disable method 07h is none the analysis writes (01h to 04h)"},
        {"no return method", [](MachineEntry& e) { e.shutdown_method = 0xFF; },
         "shutdown method FFh: none was found (an inconclusive analysis)"},
        {"Touchdown, timed but never chosen", [](MachineEntry& e) { e.shutdown_method = 5; },
         "shutdown method 05h is none the analysis writes (01h to 04h)"},
        {"shutdown flag 0001h", [](MachineEntry& e) { e.shutdown_flags = 0x0003; },
         "shutdown flags 0003h hold bits the analysis never sets (it sets 0002h, 0004h and 0008h)"},
        {"other flag 0004h", [](MachineEntry& e) { e.other_flags = 0x000C; },
         "other flags 000Ch hold bits the analysis never sets (it sets 0008h)"},
        {"checksum 0", [](MachineEntry& e) { e.rom_checksum = 0; }, "BIOS checksum 00000000h names no machine"},
        {"reserved word", [](MachineEntry& e) { e.reserved_word_2 = 1; },
         "the reserved fields are not zero (the analysis leaves them zero)"},
        {"reserved byte", [](MachineEntry& e) { e.reserved_byte = 0x80; },
         "the reserved fields are not zero (the analysis leaves them zero)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps the changes from adding up.
        MachineEntry e = good;
        c.change(e);
        EXPECT_EQ(pmdb::entry_fault(e), c.fault);
    }
}

}  // namespace
