// STEPCNT.COM on DOSBox-X's 80386, stepping through STEPFIX.COM
// (stepcnt_fixture.asm): the count at each offset, the routine left untraced,
// a REP instruction counted once a run, the instruction behind an INT, the
// program's exit status, and the tracer's own failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/dosbox_session.h"

namespace {

using dostest::DosboxSession;
using dostest::Emulator;
using dostest::MachineSettings;

uint32_t count_at(const std::string& steps, unsigned offset)
{
    uint32_t n = 0;
    for (unsigned i = 0; i < 4; ++i)
        n |= static_cast<uint32_t>(static_cast<unsigned char>(steps[offset * 4 + i])) << (8 * i);
    return n;
}

TEST(StepCounter, CountsEachInstructionAsOftenAsItRan)
{
    ASSERT_EQ(dostest::dosbox_x_missing(), "");
    MachineSettings settings;
    settings.emulator = Emulator::dosbox_x;
    settings.cputype = "386";
    DosboxSession dos(settings);
    dos.copy_in(dostest::dos_program("STEPCNT.COM"), "STEPCNT.COM");
    dos.copy_in(dostest::dos_program("STEPFIX.COM"), "STEPFIX.COM");
    size_t long_stop = dos.add_command("STEPCNT 10120 STEPFIX.COM");
    size_t missing = dos.add_command("STEPCNT 120 NONE.COM");
    size_t run = dos.add_command("STEPCNT 120 STEPFIX.COM");
    ASSERT_TRUE(dos.run()) << dos.log();

    // The tracer's own failures: 255, which the batch records as at least 254.
    EXPECT_NE(dos.result(long_stop).output.find("usage: STEPCNT STOP PROGRAM.EXE"), std::string::npos)
        << dos.result(long_stop).output;
    EXPECT_EQ(dos.result(long_stop).errorlevel, 254);
    EXPECT_EQ(dos.result(missing).output, "STEPCNT: cannot load the program\r\n");
    EXPECT_EQ(dos.result(missing).errorlevel, 254);

    EXPECT_EQ(dos.result(run).errorlevel, 7) << dos.result(run).output;
    ASSERT_TRUE(dos.has_file("STEPS.BIN"));
    const std::string steps = dos.read_file("STEPS.BIN");
    ASSERT_EQ(steps.size(), 65536u * 4);
    struct Case {
        unsigned offset;
        uint32_t count;
        const char* what;
    };
    const Case cases[] = {
        {0x100, 1, "the first instruction, before the trap flag works"},
        {0x103, 5, "the call of the untraced routine"},
        {0x120, 5, "the untraced routine's first instruction"},
        {0x123, 0, "inside the untraced routine"},
        {0x106, 5, "its return address, where stepping resumes"},
        {0x112, 5, "REP MOVSB of 100 bytes: once a run"},
        {0x115, 5, "LOOP"},
        {0x119, 1, "INT 21h"},
        {0x11B, 1, "the instruction behind INT 21h"},
        {0x11E, 1, "the INT 21h that ends the program"},
    };
    for (const Case& c : cases) EXPECT_EQ(count_at(steps, c.offset), c.count) << c.what;
    // Five rounds of 11 instructions, one before and four after them: DOS's
    // code and the untraced routine's body count nowhere.
    uint64_t total = 0;
    for (unsigned offset = 0; offset < 65536; ++offset) total += count_at(steps, offset);
    EXPECT_EQ(total, 60u);
}

}  // namespace
