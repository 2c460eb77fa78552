// STEPCNT.COM on DOSBox-X's 80386, stepping through STEPFIX.COM
// (stepcnt_fixture.asm): the count at each offset, the routine left untraced,
// a REP instruction counted once a run, the instruction behind an INT, the
// program's exit status, the chains of forms counted with a form map (/C), and
// the tracer's own failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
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

uint64_t total_of(const std::string& steps)
{
    uint64_t total = 0;
    for (unsigned offset = 0; offset < 65536; ++offset) total += count_at(steps, offset);
    return total;
}

// A form map with the instructions at these offsets taken for forms the 80286 lacks.
std::string form_map(std::initializer_list<unsigned> offsets)
{
    std::string map(8192, '\0');
    for (unsigned offset : offsets) map[offset / 8] = static_cast<char>(map[offset / 8] | 1 << (offset % 8));
    return map;
}

struct Case {
    unsigned offset;
    uint32_t count;
    const char* what;
};

class StepCounter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(dostest::dosbox_x_missing(), "");
        MachineSettings settings;
        settings.emulator = Emulator::dosbox_x;
        settings.cputype = "386";
        dos_ = std::make_unique<DosboxSession>(settings);
        dos_->copy_in(dostest::dos_program("STEPCNT.COM"), "STEPCNT.COM");
        dos_->copy_in(dostest::dos_program("STEPFIX.COM"), "STEPFIX.COM");
    }
    std::unique_ptr<DosboxSession> dos_;
};

TEST_F(StepCounter, CountsEachInstructionAsOftenAsItRan)
{
    DosboxSession& dos = *dos_;
    size_t long_stop = dos.add_command("STEPCNT 1012D STEPFIX.COM");
    size_t missing = dos.add_command("STEPCNT 12D NONE.COM");
    size_t run = dos.add_command("STEPCNT 12D STEPFIX.COM");
    ASSERT_TRUE(dos.run()) << dos.log();

    // The tracer's own failures: 255, which the batch records as at least 254.
    EXPECT_NE(dos.result(long_stop).output.find("usage: STEPCNT [/C MAP] STOP PROGRAM.EXE"), std::string::npos)
        << dos.result(long_stop).output;
    EXPECT_EQ(dos.result(long_stop).errorlevel, 254);
    EXPECT_EQ(dos.result(missing).output, "STEPCNT: cannot load the program\r\n");
    EXPECT_EQ(dos.result(missing).errorlevel, 254);

    EXPECT_EQ(dos.result(run).errorlevel, 7) << dos.result(run).output;
    const std::string steps = dos.read_file("STEPS.BIN");
    ASSERT_EQ(steps.size(), 65536u * 4);
    const Case cases[] = {
        {0x100, 1, "the first instruction, before the trap flag works"},
        {0x103, 5, "the call of the untraced routine"},
        {0x12D, 5, "the untraced routine's first instruction"},
        {0x130, 0, "inside the untraced routine"},
        {0x106, 5, "its return address, where stepping resumes"},
        {0x112, 5, "REP MOVSB of 100 bytes: once a run"},
        {0x115, 5, "LOOP"},
        {0x11C, 40, "o32 NOP of the loop of three"},
        {0x120, 40, "the loop's JNZ"},
        {0x126, 1, "INT 21h"},
        {0x128, 1, "the instruction behind INT 21h"},
        {0x12B, 1, "the INT 21h that ends the program"},
    };
    for (const Case& c : cases) EXPECT_EQ(count_at(steps, c.offset), c.count) << c.what;
    // Five rounds of 11 instructions, one before them and 126 after: DOS's code
    // and the untraced routine's body count nowhere.
    EXPECT_EQ(total_of(steps), 182u);
}

TEST_F(StepCounter, WithAFormMapCountsWhereChainsOfFormsBegin)
{
    DosboxSession& dos = *dos_;
    // 106h and 107h (PUSH DS, POP ES) taken for forms: their first bytes are no
    // 64h-67h or 0Fh, which the handler does not go on with.
    dos.write_file("FORMS.MAP", form_map({0x106, 0x107, 0x117, 0x11C, 0x11E, 0x120, 0x128}));
    dos.write_file("SHORT.MAP", std::string(8191, '\0'));
    size_t no_map = dos.add_command("STEPCNT /C NONE.MAP 12D STEPFIX.COM");
    size_t short_map = dos.add_command("STEPCNT /C SHORT.MAP 12D STEPFIX.COM");
    size_t run = dos.add_command("STEPCNT /C FORMS.MAP 12D STEPFIX.COM");
    ASSERT_TRUE(dos.run()) << dos.log();

    for (size_t failed : {no_map, short_map}) {
        EXPECT_EQ(dos.result(failed).output, "STEPCNT: cannot read the form map\r\n");
        EXPECT_EQ(dos.result(failed).errorlevel, 254);
    }
    EXPECT_EQ(dos.result(run).errorlevel, 7) << dos.result(run).output;
    const std::string chains = dos.read_file("STEPS.BIN");
    ASSERT_EQ(chains.size(), 65536u * 4);
    const Case cases[] = {
        {0x106, 5, "behind the untraced routine a chain begins"},
        {0x107, 5, "a form whose first byte the handler does not go on with"},
        {0x117, 1, "o32 XOR behind LOOP, which is no form"},
        {0x11C, 2, "120 forms one after another: a new chain after each 32 (1st, 97th)"},
        {0x11E, 1, "(65th)"},
        {0x120, 1, "(33rd)"},
        {0x128, 1, "behind INT 21h, which is no form"},
    };
    for (const Case& c : cases) EXPECT_EQ(count_at(chains, c.offset), c.count) << c.what;
    EXPECT_EQ(total_of(chains), 16u);
}

}  // namespace
