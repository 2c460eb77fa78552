// The state record's fresh values, the checkpoint file, the phase checkpoint and
// the decimal output, on the stand-in machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_machine.h"
#include "prompts.h"
#include "state.h"

namespace {

using pmconf_test::FakeMachine;
using pmconf_test::ProgramExit;

std::string record_bytes()
{
    return std::string(reinterpret_cast<const char*>(&pmconf::state()), sizeof(pmconf::AnalysisState));
}

int exit_code_of(void (*step)())
{
    try {
        step();
    } catch (const ProgramExit& e) {
        return e.code;
    }
    return -1;
}

TEST(AnalysisState, FreshValuesAreTheDocumentedBytes)
{
    FakeMachine m;
    pmconf::reset_state();
    std::string expected(201, '\0');
    auto set = [&](size_t from, size_t n, char v) { expected.replace(from, n, n, v); };
    set(0, 3, '\xFF');     // the entry's three methods
    set(16, 3, '\xFF');    // enable, disable and switch method
    set(36, 5, '\xFF');    // return-method trials
    set(41, 8, '\xFF');    // A20 trials
    set(49, 9, '\xFF');    // safety bytes
    set(68, 1, '\xFF');    // chosen method
    expected[92] = 81;     // comment capacity
    expected.replace(175, 15, "  VCPI present ");
    EXPECT_EQ(record_bytes(), expected);
}

TEST(CheckpointFile, HoldsTheRecordByteForByteAfterEachWrite)
{
    FakeMachine m;
    pmconf::reset_state();
    pmconf::write_checkpoint();
    EXPECT_EQ(pmconf::state().checkpoint_count, 1);
    EXPECT_EQ(m.files.at("__CFGCK.DAT"), record_bytes());

    pmconf::state().trial_codeA = pmconf::unconfirmed;
    pmconf::write_checkpoint();
    const std::string& file = m.files.at("__CFGCK.DAT");
    ASSERT_EQ(file.size(), 201u);
    EXPECT_EQ(file, record_bytes());
    EXPECT_EQ(file[32], 2);   // checkpoint_count, little-endian
    EXPECT_EQ(file[33], 0);
    EXPECT_EQ(file[37], 0);   // the changed trial byte
}

TEST(CheckpointFile, ReadLoadsAKeptRecordAndLeavesTheFreshStateWithoutOne)
{
    FakeMachine m;
    pmconf::reset_state();
    EXPECT_FALSE(pmconf::read_checkpoint());
    EXPECT_EQ(pmconf::state().trial_code9, pmconf::not_tried);

    std::string kept(201, '\x11');
    m.files["__CFGCK.DAT"] = kept + "trailing bytes are not read";
    EXPECT_TRUE(pmconf::read_checkpoint());
    EXPECT_EQ(record_bytes(), kept);
}

TEST(CheckpointFile, ErrorsEndTheProgramWithReturnCode1)
{
    struct Case {
        const char* name;
        void (*setup)(FakeMachine&);
        void (*step)();
        const char* message;
    };
    const Case cases[] = {
        {"200-byte file", [](FakeMachine& m) { m.files["__CFGCK.DAT"] = std::string(200, 'x'); },
         [] { pmconf::read_checkpoint(); }, "Error reading checkpoint file\r\n"},
        {"empty file", [](FakeMachine& m) { m.files["__CFGCK.DAT"] = ""; },
         [] { pmconf::read_checkpoint(); }, "Error reading checkpoint file\r\n"},
        {"create fails", [](FakeMachine& m) { m.fail_create = true; },
         [] { pmconf::write_checkpoint(); }, "Error creating checkpoint file\r\n"},
        {"short write", [](FakeMachine& m) { m.short_write = 200; },
         [] { pmconf::write_checkpoint(); }, "Error writing checkpoint file\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine m;
        pmconf::reset_state();
        c.setup(m);
        EXPECT_EQ(exit_code_of(c.step), 1);
        EXPECT_EQ(m.printed, c.message);
    }
}

TEST(PhaseCheckpoint, IsRefusedWithDataOnTheAnalysisStack)
{
    FakeMachine m;
    pmconf::reset_state();
    m.push_word(0x1234);
    pmconf::take_phase_checkpoint(pmconf::phase_safety);
    EXPECT_EQ(m.printed, "Error - cannot checkpoint with data on stack\r\n");
    EXPECT_EQ(pmconf::state().resume_point, 0);
    EXPECT_EQ(m.files.count("__CFGCK.DAT"), 0u);

    m.set_stack_pointer(pmconf::analysis_stack_top);
    pmconf::take_phase_checkpoint(pmconf::phase_safety);
    EXPECT_EQ(pmconf::state().resume_point, pmconf::phase_safety);
    EXPECT_EQ(m.files.at("__CFGCK.DAT"), record_bytes());
}

TEST(PrintDecimal, HasNoLeadingZeros)
{
    const struct {
        uint16_t n;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {4096, "4096"}, {65535, "65535"}};
    for (const auto& c : cases) {
        FakeMachine m;
        pmconf::print_decimal(c.n);
        EXPECT_EQ(m.printed, c.text) << c.n;
    }
}

TEST(Prompts, ContinueTheLineAroundTheEchoedKey)
{
    FakeMachine m;
    m.keys = "xy";
    m.dos_print("A20 enabled");
    pmconf::ask_space_bar();
    pmconf::ask_space_bar_now();
    EXPECT_EQ(m.printed,
              "A20 enabled, please press the space bar..x proceeding...\r\n"
              "Please press the space bar now..y proceeding...\r\n");
}

}  // namespace
