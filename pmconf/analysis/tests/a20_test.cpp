// The A20 methods on simulated machines and the searches with their checkpoints.
#include <gtest/gtest.h>

#include <string>

#include "analysis/a20.h"
#include "analysis/checkpoint_file.h"
#include "analysis/state.h"
#include "analysis/tests/analysis_run.h"
#include "simpc/catalogue.h"

namespace {

using pmconf_test::SimRun;

TEST(A20Methods, EachMethodWorksExactlyWhereTheHardwareAllowsIt)
{
    // Which enable and disable methods (1 to 4) switch A20 on each machine; each
    // switch leaves the interrupt flag as it found it.
    const struct {
        const char* machine;
        const char* enables;
        const char* disables;
    } cases[] = {
        {"at286", "YYNN", "YYNN"},      // the 8042 only
        {"a20-pulse", "YNNN", "YNNN"},  // the 8042 acts on the FFh pulse
        {"kbc-stuck", "NNYN", "NNYN"},  // the 8042 never takes a byte; port 92h
        {"at386", "YYYN", "YYYN"},      // 8042 and port 92h
        {"port-f2", "NNNY", "NNNN"},    // port F2h switches A20 on, nothing off
        {"no-a20", "NNNN", "NNNN"},
    };
    for (const auto& c : cases) {
        for (uint8_t m = 1; m <= 4; ++m) {
            SCOPED_TRACE(std::string(c.machine) + " method " + std::to_string(m));
            {
                SimRun run(simpc::resolve_profile(c.machine));
                run.prepare_analysis();
                run.state().enable_method = m;
                run.pc().processor().enable_interrupts();
                bool on = false;
                ASSERT_EQ(run.ends_with([&] { on = pmconf::a20_enable(run.analysis()); }), -1);
                EXPECT_EQ(on, c.enables[m - 1] == 'Y');
                EXPECT_EQ(run.pc().a20_enabled(), on);
                EXPECT_EQ(pmconf::a20_is_on(run.pc().processor()), on);
                EXPECT_TRUE(run.pc().processor().interrupts_enabled()) << "interrupts on again after the switch";
            }
            {
                SimRun run(simpc::resolve_profile(c.machine));
                run.prepare_analysis();
                // Switched on first through the same gate where that works (the
                // gates are ORed: port 92h cannot turn off what the 8042 holds on).
                size_t enable = c.enables[m - 1] == 'Y' ? m - 1 : std::string(c.enables).find('Y');
                if (enable == std::string::npos) continue;
                run.state().enable_method = static_cast<uint8_t>(enable + 1);
                run.state().disable_method = m;
                run.pc().processor().disable_interrupts();
                bool off = false;
                ASSERT_EQ(run.ends_with([&] {
                    ASSERT_TRUE(pmconf::a20_enable(run.analysis()));
                    off = pmconf::a20_disable(run.analysis());
                }),
                          -1);
                EXPECT_EQ(off, c.disables[m - 1] == 'Y');
                EXPECT_EQ(run.pc().a20_enabled(), !off);
                EXPECT_FALSE(run.pc().processor().interrupts_enabled()) << "interrupts that were off stay off";
            }
        }
    }
}

TEST(A20Methods, UnknownMethodCodeEndsTheProgram)
{
    const struct {
        bool enable;
        uint8_t code;
        const char* message;
    } cases[] = {
        {true, 0, "_UNKNOWN_ A20 Enable method requested\r\n"},
        {true, 7, "_UNKNOWN_ A20 Enable method requested\r\n"},
        {false, 5, "_UNKNOWN_ A20 Disable method requested\r\n"},
        {false, 0xFF, "_UNKNOWN_ A20 Disable method requested\r\n"},
    };
    for (const auto& c : cases) {
        SimRun run(pmconf_test::at286());
        run.prepare_analysis();
        run.state().enable_method = run.state().disable_method = c.code;
        int status = run.ends_with(
            [&] { c.enable ? pmconf::a20_enable(run.analysis()) : pmconf::a20_disable(run.analysis()); });
        EXPECT_EQ(status, 1) << int(c.code);
        EXPECT_EQ(run.console(), c.message);
    }
    // Disable method 7 is accepted and does nothing.
    SimRun run(pmconf_test::at286());
    run.prepare_analysis();
    run.state().disable_method = 7;
    bool off = true;
    EXPECT_EQ(run.ends_with([&] { off = pmconf::a20_disable(run.analysis()); }), -1);
    EXPECT_TRUE(off) << "A20 is off on this machine already";
}

TEST(A20Search, RestartAfterAHangInMethod2ContinuesWithMethod1Silently)
{
    // Method 2 leaves this machine's keyboard dead until an FFh pulse: the key
    // never comes and the user reboots.
    SimRun first(simpc::resolve_profile("a20-deadkbd"));
    first.prepare_analysis();
    first.state().resume_point = pmconf::phase_enable_a20;  // as behind the phase checkpoint
    EXPECT_EQ(first.ends_with([&] { pmconf::find_enable_method(first.analysis()); }), simpc::exit_status_hang);
    EXPECT_EQ(first.console(), "A20 enabled, please press the space bar..");

    SimRun rerun(simpc::resolve_profile("a20-deadkbd"), "   ", 0, first.dir());
    rerun.prepare_analysis();
    ASSERT_TRUE(pmconf::read_checkpoint(rerun.analysis(), pmconf::ProcessorKind::cpu80286));
    EXPECT_EQ(rerun.ends_with([&] { pmconf::find_enable_method(rerun.analysis()); }), -1);
    EXPECT_EQ(rerun.console(), "A20 enabled, please press the space bar..  proceeding...\r\n");
    const pmconf::AnalysisState& s = rerun.state();
    EXPECT_EQ(s.entry.a20_enable_method, 1);
    const uint8_t trials[4] = {0x01, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(0, memcmp(s.enable_trials, trials, 4));
    EXPECT_EQ(s.checkpoint_count, 2);
}

TEST(A20Search, AlreadyEnabledMakesEveryTrialMeaningless)
{
    SimRun run(pmconf_test::at286());
    run.check_written_records = false;  // a search run outside its phase
    run.prepare_analysis();
    run.state().enable_method = 2;
    ASSERT_EQ(run.ends_with([&] {
        pmconf::a20_enable(run.analysis());
        pmconf::find_enable_method(run.analysis());
    }),
              -1);
    std::string line = "A20 was already enabled, so test is meaningless\r\n";
    EXPECT_EQ(run.console(), line + line + line + line);
    EXPECT_EQ(run.state().entry.a20_enable_method, 0xFF);
    EXPECT_EQ(run.state().checkpoint_count, 4);
}

TEST(A20Search, DisableSearchSwitchesA20OnBeforeEachTrial)
{
    // On this machine port 92h is the only gate: the 8042 disable methods fail
    // silently, and each trial first switches A20 back on with method 3.
    SimRun run(simpc::resolve_profile("kbc-stuck"), "  ");
    run.check_written_records = false;  // a search run outside its phase
    run.prepare_analysis();
    run.state().entry.a20_enable_method = 3;
    ASSERT_EQ(run.ends_with([&] { pmconf::find_disable_method(run.analysis()); }), -1);
    EXPECT_EQ(run.console(), "A20 disabled now, please press the space bar..  proceeding...\r\n");
    EXPECT_EQ(run.state().entry.a20_disable_method, 3);
    EXPECT_FALSE(run.pc().a20_enabled());
}

TEST(A20Search, DisableTrialGoesOnWhenA20CannotBeSwitchedOn)
{
    SimRun run(simpc::resolve_profile("no-a20"));
    run.check_written_records = false;  // a search run outside its phase
    run.prepare_analysis();
    run.state().entry.a20_enable_method = 2;
    ASSERT_EQ(run.ends_with([&] { pmconf::find_disable_method(run.analysis()); }), -1);
    // Every disable trial finds A20 off already, so disabling "succeeds".
    EXPECT_EQ(run.console(),
              "Cannot enable A20, so cannot test disable\r\n"
              "A20 disabled now, please press the space bar..  proceeding...\r\n");
}

}  // namespace
