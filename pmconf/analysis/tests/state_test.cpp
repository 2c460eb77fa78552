// The state record's fresh values, the phase checkpoint, the prompts and the
// decimal output, on the stand-in machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/checkpoint_file.h"
#include "analysis/prompts.h"
#include "analysis/state.h"
#include "analysis/tests/fake_machine.h"

namespace {

using pmconf_test::FakeConsole;
using pmconf_test::FakeMachine;

// Compares the state record, the checkpoint file and the printed text with exact expected bytes,
// on fakes that collect files and output in memory. This helper returns the record's raw memory,
// so one string comparison covers each byte of it, in the fresh-values test as well as against the
// checkpoint file.
std::string record_bytes(FakeMachine& m)
{
    return std::string(reinterpret_cast<const char*>(&m.state()), sizeof(pmconf::AnalysisState));
}

TEST(AnalysisState, FreshValuesAreTheDocumentedBytes)
{
    FakeMachine m;
    pmconf::fresh_state(m.state());
    // The length counts too: a record that is not 201 bytes long fails even if the bytes set below
    // agree.
    std::string expected(201, '\0');
    // The second argument is a count, not an end: set(36, 5, v) fills offsets 36 to 40, and the
    // next field starts at 41.
    auto set = [&](size_t from, size_t n, char v) { expected.replace(from, n, n, v); };
    set(0, 3, '\xFF');   // the entry's three methods
    set(16, 3, '\xFF');  // enable, disable and switch method
    set(36, 5, '\xFF');  // return-method trials
    set(41, 8, '\xFF');  // A20 trials
    set(49, 9, '\xFF');  // safety bytes
    set(68, 1, '\xFF');  // chosen method
    expected[92] = 81;   // comment capacity
    expected.replace(175, 15, "  VCPI present ");
    EXPECT_EQ(record_bytes(m), expected);
}

TEST(PhaseCheckpoint, IsRefusedWithDataOnTheAnalysisStack)
{
    FakeMachine m;
    pmconf::fresh_state(m.state());
    // One pushed word moves the stack pointer off the top. The refusal must then leave both the
    // resume point and the disk untouched.
    m.push_word(0x1234);
    pmconf::take_phase_checkpoint(m.analysis(), pmconf::phase_safety);
    EXPECT_EQ(m.printed, "Error - cannot checkpoint with data on stack\r\n");
    EXPECT_EQ(m.state().resume_point, 0);
    EXPECT_EQ(m.files.count("__CFGCK.DAT"), 0u);

    // Resetting the pointer drops the pushed word, so the same call now goes through. The file
    // equals the record after the call, which shows that the resume point is set before the record
    // is written.
    m.set_stack_pointer(pmconf::analysis_stack_top);
    pmconf::take_phase_checkpoint(m.analysis(), pmconf::phase_safety);
    EXPECT_EQ(m.state().resume_point, pmconf::phase_safety);
    EXPECT_EQ(m.files.at("__CFGCK.DAT"), record_bytes(m));
}

TEST(PrintDecimal, HasNoLeadingZeros)
{
    // Zero must still print one digit, and 65535 is the largest value the parameter holds.
    const struct {
        uint16_t n;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {4096, "4096"}, {65535, "65535"}};
    for (const auto& c : cases) {
        FakeConsole m;
        pmconf::print_decimal(m, c.n);
        EXPECT_EQ(m.printed, c.text) << c.n;
    }
}

TEST(Prompts, ContinueTheLineAroundTheEchoedKey)
{
    FakeConsole m;
    m.keys = "xy";
    m.dos_print("A20 enabled");
    pmconf::ask_space_bar(m);
    pmconf::ask_space_bar_now(m);
    EXPECT_EQ(m.printed,
              "A20 enabled, please press the space bar..x proceeding...\r\n"
              "Please press the space bar now..y proceeding...\r\n");
}

}  // namespace
