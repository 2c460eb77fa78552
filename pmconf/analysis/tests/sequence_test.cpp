// Whole analyses on simulated machines: results, entries, texts, early results,
// restarts after hangs and kept checkpoints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/analysis.h"
#include "analysis/probes.h"
#include "analysis/safety.h"
#include "analysis/state.h"
#include "analysis/tests/analysis_run.h"
#include "analysis/trials.h"
#include "simpc/catalogue.h"
#include "tests/expected_texts.h"

namespace {

using pmconf::MachineEntry;
using pmconf_test::keyboard_notice;
using pmconf_test::SimRun;
using pmconf_test::space_bar;
using pmconf_test::space_bar_now;
using pmconf_test::timing_dots;

// What one run left behind. When status is not -1 the program ended inside the analysis and the
// other fields still hold the values set before the call: result 0, an entry of AAh bytes, an
// empty comment. Tests therefore look at status before they look at the rest.
struct Outcome {
    int status;  // -1: analyze_machine returned
    // Values met in the tests here: 0 for a finished or known machine, 1 for an entry copied from
    // the table, 2 for an active expanded memory manager, -1 for trials refused because VCPI is
    // present.
    int16_t result;
    MachineEntry entry;
    std::string comment;
    int16_t switch_time;
    bool in_table;
};

// The caller's entry is all AAh bytes.
Outcome analyse(SimRun& run, MachineEntry* table = nullptr, int16_t count = 0)
{
    Outcome o{};
    // The pattern makes bytes that the analysis did not write recognisable. The VCPI test compares
    // the whole entry with it.
    std::memset(&o.entry, 0xAA, sizeof o.entry);
    // The assignments after analyze() are reached only if it returns; an exit, a hang or a break
    // is reported through the status instead.
    o.status = run.ends_with([&] {
        pmconf::AnalysisResult r = run.analyze(o.entry, table, count);
        o.result = r.code;
        o.entry = r.entry;
        o.comment = r.comment;
        o.switch_time = r.switch_time;
        o.in_table = r.already_in_table();
    });
    return o;
}

simpc::MachineProfile profile(const char* name) { return simpc::resolve_profile(name); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Expected verbose text of a trial that is confirmed by a single key. It ends with the key wait,
// so the text of the next step can be appended directly. The code A trial needs its own text,
// because a series of switches with the key held and a second confirmation follow the first one.
std::string attempt(const char* method)
{
    // The std::string comes first because two character pointers cannot be added; everything after
    // it is then appended to a string.
    return std::string("  [attempt ") + method +
           " switch]\r\n"
           "  [about to enter protected mode]\r\n"
           "  [back in real mode now]\r\n"
           "Back in real mode" +
           space_bar;
}

// Expected verbose text of the safety checks for one method, in the order they run. The two 8259
// checks end with a prompt for the space bar, the NPX check has none. It holds for an
// uninterrupted pass; a resume in the middle of the checks prints fewer lines.
std::string safety(const char* method)
{
    return std::string("  [Checking ") + method +
           " safety]\r\n"
           "  [check disable 8259]\r\n" +
           space_bar_now + "  [check save 8259]\r\n" + space_bar_now + "  [check save NPX]\r\n";
}

// Compares the complete console output, so a message that is added, dropped or moved breaks this
// test first. The string also documents the order of the run: notice, comment, A20, return trials,
// safety checks, timing.
TEST(Analysis, DefaultAtInVerboseModeShowsEveryStepAndEndsWithAFullEntry)
{
    // The keys are used in order: the first space answers the keyboard notice, the text up to the
    // carriage return is the comment, and the 40 spaces serve the key waits that follow.
    SimRun run(pmconf_test::at286(), " my AT\r" + std::string(40, ' '));
    run.settings.verbose = true;
    run.settings.ask_comment = true;
    Outcome o = analyse(run);
    ASSERT_EQ(o.status, -1) << run.pc().hang_reason();
    EXPECT_EQ(run.console(), keyboard_notice +
                                 " \r\nPlease enter comment for database file:\r\nmy AT\r \r\n"
                                 "A20 enabled" +
                                 space_bar + "A20 disabled now" + space_bar + "  [about to analyze shut method]\r\n" +
                                 attempt("code 9") +
                                 "  [attempt code A switch]\r\n"
                                 "  [about to enter protected mode]\r\n"
                                 "  [back in real mode now]\r\n"
                                 "Back in real mode" +
                                 space_bar +
                                 "Press and HOLD DOWN the space bar..  ...proceeding\r\n"
                                 "You may release space bar\r\n"
                                 "Back in real mode" +
                                 space_bar +
                                 "  [about to check safety]\r\n"
                                 "  [Check safety across switch to real mode]\r\n" +
                                 safety("code 9") + safety("code A") +
                                 "  [about to time switch]\r\n"
                                 "  [timing protected/real switch]\r\n"
                                 "  [timing code 9]\r\n" +
                                 timing_dots + "  [timing code A]\r\n" + timing_dots);
    EXPECT_EQ(o.result, 0);
    const pmconf::AnalysisState& s = run.state();
    // The number of checkpoints in an uninterrupted run on this machine. The test that discards
    // another machine's record expects the same 17, which shows that the run there began afresh.
    EXPECT_EQ(s.checkpoint_count, 17);
    // The record stays at the verdict after the run, so a rerun in the same directory goes
    // straight there without new trials.
    EXPECT_EQ(s.resume_point, pmconf::phase_verdict);
    EXPECT_EQ(0, std::memcmp(&o.entry, &s.entry, sizeof o.entry));
    EXPECT_EQ(o.entry.rom_checksum, run.bios_checksum());
    EXPECT_EQ(o.entry.reserved_byte, 0);
    // Code A is at least as fast on this BIOS: it is chosen, with its time.
    EXPECT_LE(s.time_codeA, s.time_code9);
    // The codes for the way back to real mode that these tests meet: 1 is code 9, 2 is code A and
    // 4 is the 386 switch.
    EXPECT_EQ(o.entry.shutdown_method, 2);
    EXPECT_EQ(o.switch_time, s.time_codeA);
    // The carriage return that ended the input is kept as part of the comment; the leading space
    // went to the notice.
    EXPECT_EQ(o.comment, "my AT\r");
    // The file holds the record as the verdict left it.
    EXPECT_EQ(run.file("__CFGCK.DAT"), std::string(reinterpret_cast<const char*>(&s), sizeof s));
}

TEST(Analysis, TimesBeyond2147SecondsAreComparedAsTheyWereMeasured)
{
    // A slow restart: 32,000 switches take over 40 minutes with code 9 and
    // about 48 with code A, so code 9 is the faster one.
    simpc::MachineProfile slow = pmconf_test::at286();
    // Microseconds for one restart: 32,000 x 80,000 us = 2560 s for code 9, and 32,000 x 90,000 us
    // = 2880 s for code A, before the rest of each switch is added.
    slow.restart.code9_us = 80000;
    slow.restart.codeA_us = 90000;
    SimRun run(slow);
    Outcome o = analyse(run);
    ASSERT_EQ(o.status, -1) << run.pc().hang_reason();
    const pmconf::AnalysisState& s = run.state();
    // 2147 s is the last full second whose count of microseconds fits a signed 32-bit number (2^31
    // - 1 = 2,147,483,647). Both times must lie beyond it, or the comparison would not be tested
    // in that range.
    EXPECT_GT(s.time_code9, 2147);
    EXPECT_GT(s.time_codeA, s.time_code9);
    EXPECT_EQ(o.entry.shutdown_method, 1);
    // The result carries the time in 16 bits, so the expected value is narrowed the same way.
    EXPECT_EQ(o.switch_time, static_cast<int16_t>(s.time_code9));
}

TEST(Analysis, ALongCommentIsCutTo80CharactersAndStaysAString)
{
    const std::string typed(85, 'c');
    SimRun run(simpc::resolve_profile("ps2-286"));  // a known machine: no prompt
    Outcome known = analyse(run);
    ASSERT_EQ(known.status, -1);
    EXPECT_EQ(known.comment, "");

    // One space for the notice, then 85 characters. The five that are cut must be consumed as
    // well; left over, they would turn up at the later key waits.
    SimRun prompted(pmconf_test::at286(), " " + typed + "\r" + std::string(40, ' '));
    prompted.settings.ask_comment = true;
    Outcome o = analyse(prompted);
    ASSERT_EQ(o.status, -1);
    const pmconf::AnalysisState& s = prompted.state();
    // The length counts the characters without the carriage return, which is stored as the 81st.
    EXPECT_EQ(s.comment.length, 80);
    // 80 characters and the carriage return fill the record's buffer; the text
    // the driver gets still ends there, before the VCPI note that follows it.
    EXPECT_EQ(o.comment, std::string(80, 'c') + "\r");
    // Compared by length, since the note is 15 characters long. It lies behind the comment buffer,
    // so finding it intact shows that the cut comment did not run into it.
    EXPECT_EQ(std::string(s.vcpi_note, 15), "  VCPI present ");
}

// Machines recognised by their ROM get their methods without a trial: one console line, no reset
// and a switch time of 0, because nothing was timed.
TEST(Analysis, KnownMachinesNeedNoSwitch)
{
    const struct {
        const char* machine;
        uint8_t enable, disable, shutdown;
        uint16_t other_flags;
    } cases[] = {
        {"ps2-286", 3, 3, 2, 0},
        {"ps2-386", 3, 3, 4, 0},
        {"vectra-a", 2, 2, 3, 0x0008},
        {"vectra-b", 1, 1, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        SimRun run(profile(c.machine));
        Outcome o = analyse(run);
        ASSERT_EQ(o.status, -1);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(run.console(), "  Known machine (VECTRA, PS/2)\r\n");
        const uint8_t expected[3] = {c.enable, c.disable, c.shutdown};
        // The entry begins with the bytes for A20 enable, A20 disable and shutdown, in this order,
        // so three bytes can be compared at once.
        EXPECT_EQ(0, std::memcmp(&o.entry, expected, 3));
        EXPECT_EQ(o.entry.shutdown_flags, 0);
        EXPECT_EQ(o.entry.other_flags, c.other_flags);
        EXPECT_EQ(o.entry.rom_checksum, run.bios_checksum());
        EXPECT_EQ(run.pc().counters().resets, 0u);
        EXPECT_EQ(o.switch_time, 0);
    }
}

// The limit from below: with 40h the same profile that passes as a known machine above takes the
// ordinary way, which shows in the notice about pressing keys.
TEST(Analysis, VectraKindBelow41hIsNoKnownMachine)
{
    simpc::MachineProfile p = profile("vectra-a");
    p.rom.vectra_kind = 0x40;
    SimRun run(p);
    Outcome o = analyse(run);
    ASSERT_EQ(o.status, -1);
    EXPECT_TRUE(contains(run.console(), "PMCONF will periodically ask"));
}

TEST(Analysis, VcpiManagerLeavesTheCallersEntryAndNotesItInTheComment)
{
    SimRun run(profile("emm-vcpi"));
    // Asking for a comment is switched on, yet the expected output has no prompt: the manager is
    // found first, and the comment returned is just the VCPI note.
    run.settings.ask_comment = true;
    Outcome o = analyse(run);
    ASSERT_EQ(o.status, -1);
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(run.console(),
              " \r\n"
              "  This machine is running an expanded memory manager\r\n"
              "  that supports the Virtual Control Program Interface.\r\n"
              "  As long as that program (QEMM, 386max) remains in\r\n"
              "  the system, you do not need to configure PMCORE.\r\n"
              " \r\n");
    MachineEntry untouched;
    std::memset(&untouched, 0xAA, sizeof untouched);
    EXPECT_EQ(0, std::memcmp(&o.entry, &untouched, sizeof untouched));
    EXPECT_EQ(o.comment, "  VCPI present ");
}

// The result is 2 as with VCPI, but the entry is treated differently: here it is rewritten with
// the ROM checksum and without a method, while the VCPI case leaves the caller's bytes alone.
TEST(Analysis, ManagerWithoutVcpiInProtectedModeGivesResult2)
{
    SimRun run(profile("emm-novcpi"));
    Outcome o = analyse(run);
    ASSERT_EQ(o.status, -1);
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(run.console(),
              "  This machine is running an expanded memory manager\r\n"
              "  that does not support the Virtual Control Program\r\n"
              "  Interface.  PMCORE cannot be run out of\r\n"
              "  extended memory while this driver is active. You\r\n"
              "  must remove the expanded memory manager from your\r\n"
              "  config.sys file and then reboot in order to use the\r\n"
              "  protected mode kernels.\r\n"
              " \r\n");
    // FFh and not the caller's AAh: the field was reset, but no method was searched for.
    EXPECT_EQ(o.entry.a20_enable_method, 0xFF);
    EXPECT_EQ(o.entry.rom_checksum, run.bios_checksum());
}

TEST(Analysis, MachineInTheTableIsCopiedAndSaysSoInTheResult)
{
    SimRun run(pmconf_test::at286());
    run.settings.ask_comment = true;
    MachineEntry table[3] = {};
    // One bit of the checksum differs, so this entry must be passed over.
    table[0].rom_checksum = run.bios_checksum() ^ 1;  // a near miss
    table[1] = MachineEntry{1, 2, 3, 0x0006, 0x0008, run.bios_checksum(), 9, 10, 11};
    table[2] = table[1];
    // Same checksum as table[1] but another method, so the result tells which of two matching
    // entries was taken: the first one.
    table[2].a20_enable_method = 4;
    Outcome o = analyse(run, table, 3);
    ASSERT_EQ(o.status, -1);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(0, std::memcmp(&o.entry, &table[1], sizeof o.entry));
    EXPECT_TRUE(o.in_table);
    // The empty console shows that the table is searched before the notice and the comment prompt,
    // although a comment was asked for.
    EXPECT_EQ(run.console(), "");
}

// The refusal ends the program with status 1, so there is no result to look at. The expected text
// also fixes the order: the A20 search, with its key wait, comes before the processor is turned
// down.
TEST(Analysis, EightySixIsRefusedWithReturnCode1)
{
    SimRun run(profile("pc8086"));
    Outcome o = analyse(run);
    EXPECT_EQ(o.status, 1);
    std::string out = run.console();
    EXPECT_TRUE(contains(out, "A20 disabled now" + space_bar +
                                  " \r\n"
                                  "PMCONF: protected mode not possible on 8086/8088 machines\r\n"))
        << out;
}

TEST(Analysis, On386OnlyThe386SwitchIsTriedAndTimedOnlyWithReportTime)
{
    for (int16_t timed : {0, 1}) {
        SCOPED_TRACE(timed);
        SimRun run(profile("at386"));
        run.settings.verbose = true;
        run.settings.report_time = timed != 0;
        Outcome o = analyse(run);
        ASSERT_EQ(o.status, -1) << run.pc().hang_reason();
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.entry.shutdown_method, 4);
        std::string out = run.console();
        EXPECT_TRUE(contains(out, "  [attempt 386 switch]\r\n"));
        EXPECT_FALSE(contains(out, "code 9 switch]"));
        EXPECT_FALSE(contains(out, "code A switch]"));
        // Phase 4 has nothing to check on this processor.
        EXPECT_TRUE(contains(out, "  [Check safety across switch to real mode]\r\n  [about to time switch]\r\n"));
        EXPECT_FALSE(contains(out, "  [timing protected/real switch]\r\n"));
        // The timing lines must appear exactly when report_time is set; comparing the two truth
        // values covers both passes of the loop.
        EXPECT_EQ(contains(out, "Timing protected/real switch.\r\n  [timing 386 switch]\r\n" + timing_dots),
                  timed == 1);
        const pmconf::AnalysisState& s = run.state();
        // The methods skipped on this processor end with 0, the same value a trial gets when the
        // machine hung in it, so neither kind can be chosen.
        EXPECT_EQ(s.trial_code9, 0);
        EXPECT_EQ(s.trial_codeA, 0);
        EXPECT_EQ(s.trial_code9P, 0);
        EXPECT_EQ(o.switch_time, s.time_386);
        if (!timed) {
            EXPECT_EQ(o.switch_time, 0);
        }
    }
}

// A working Touchdown trial does not decide the choice: the method is confirmed and timed, and the
// entry still names the 386 switch.
TEST(Analysis, TouchdownMachineTriesTouchdownButChoosesThe386Switch)
{
    SimRun run(profile("td386"));
    run.settings.verbose = true;
    Outcome o = analyse(run);
    ASSERT_EQ(o.status, -1) << run.pc().hang_reason();
    EXPECT_EQ(run.state().touchdown_possible, 1);
    EXPECT_EQ(run.state().trial_touchdown, 1);
    // Appending the first line of the safety phase shows that Touchdown is the last return method
    // tried.
    EXPECT_TRUE(contains(run.console(), attempt("Touchdown") + "  [about to check safety]"));
    EXPECT_TRUE(contains(run.console(), "  [timing code touchdown]\r\n" + timing_dots));
    EXPECT_EQ(o.entry.shutdown_method, 4);
}

// Runs the machine with a hang right after checkpoint write k, then reruns it in
// the same directory until the verdict.
struct HangThenRerun {
    // k counts checkpoint writes from 1. The first run stops after the k-th, so the file on disk
    // names the step that was about to start.
    HangThenRerun(const char* machine, uint16_t k, const std::string& keys = " comment\r" + std::string(64, ' '))
        : first(profile(machine), keys, k)
    {
        first.settings.verbose = true;
        first.settings.ask_comment = true;
        hang_status = analyse(first).status;
        // The 0 means that no hang is planned this time. The keys are spaces only: a comment in
        // the rerun's outcome can come from nowhere but the checkpoint file.
        rerun = std::make_unique<SimRun>(profile(machine), std::string(64, ' '), 0, first.dir());
        rerun->settings.verbose = true;
        rerun->settings.ask_comment = true;
        outcome = analyse(*rerun);
        output = rerun->console();
    }
    // Declared before the rerun, which works in this run's directory. Members are destroyed in
    // reverse order, so the rerun is gone before `first` is.
    SimRun first;
    int hang_status;
    std::unique_ptr<SimRun> rerun;
    Outcome outcome;
    std::string output;
};

// A hang counts as a failed trial. The rerun finds checkpoint 7, written just before the switch,
// leaves code 9 at 0 and goes on with code A. Code 9P is not tried after that and ends at 0 too.
TEST(Restart, AfterAHangInTheCode9TrialCodeAIsTriedAndCode9PNever)
{
    HangThenRerun r("at286", 7);  // 7: the checkpoint before the code-9 switch
    EXPECT_EQ(r.hang_status, simpc::exit_status_hang);
    ASSERT_EQ(r.outcome.status, -1);
    EXPECT_TRUE(contains(r.output, "Restarting after checkpoint 7 \r\n" + space_bar_now));
    EXPECT_FALSE(contains(r.output, "PMCONF will periodically"));
    EXPECT_FALSE(contains(r.output, "code 9 switch]"));
    EXPECT_TRUE(contains(r.output, "  [attempt code A switch]"));
    EXPECT_FALSE(contains(r.output, "code 9P switch]"));
    // A method that failed its trial is left out of the safety checks as well.
    EXPECT_FALSE(contains(r.output, "[Checking code 9 safety]"));
    EXPECT_EQ(r.outcome.result, 0);
    EXPECT_EQ(r.outcome.entry.shutdown_method, 2);
    EXPECT_EQ(r.rerun->state().trial_code9, 0);
    EXPECT_EQ(r.rerun->state().trial_code9P, 0);
}

// The reverse case: code 9 has already worked when code A hangs. The rerun must keep that earlier
// success from the record, choose code 9 and hand out the shutdown flags that go with it.
TEST(Restart, AfterAHangInTheCodeATrialCode9IsChosenWithItsFlags)
{
    HangThenRerun r("at286-ticks", 9);  // 9: the checkpoint before code A
    EXPECT_EQ(r.hang_status, simpc::exit_status_hang);
    ASSERT_EQ(r.outcome.status, -1);
    EXPECT_EQ(r.rerun->state().trial_codeA, 0);
    EXPECT_EQ(r.outcome.result, 0);
    EXPECT_EQ(r.outcome.entry.shutdown_method, 1);
    EXPECT_EQ(r.outcome.entry.shutdown_flags, 0x0006);
}

TEST(Restart, AResumeAtPhase4KeepsTheCommentAndTakesTheCautiousAnswer)
{
    // 12: the checkpoint before the disable check of code 9.
    HangThenRerun r("at286", 12, " kept comment\r" + std::string(40, ' '));
    EXPECT_EQ(r.hang_status, simpc::exit_status_hang);
    ASSERT_EQ(r.outcome.status, -1);
    EXPECT_FALSE(contains(r.output, "PMCONF will periodically"));
    EXPECT_FALSE(contains(r.output, "Please enter comment"));
    // The check that hung is not repeated: the line for code 9 is followed directly by the save
    // check, with no "check disable 8259" between them.
    EXPECT_TRUE(contains(r.output, "Restarting after checkpoint 12 \r\n" + space_bar_now +
                                       "  [about to check safety]\r\n"
                                       "  [Check safety across switch to real mode]\r\n"
                                       "  [Checking code 9 safety]\r\n"
                                       "  [check save 8259]\r\n"));
    // The rerun was given nothing but spaces, so this text was read back from the record.
    EXPECT_EQ(r.outcome.comment, "kept comment\r");
    const uint8_t code9[3] = {0x00, 0x01, 0x00};
    EXPECT_EQ(0, std::memcmp(r.rerun->state().safety_code9, code9, 3));
    EXPECT_EQ(r.outcome.result, 0);
}

TEST(Restart, AKeptCheckpointResumesAtTheVerdictWithoutTestingAgain)
{
    SimRun run(pmconf_test::at286());
    Outcome first = analyse(run);
    ASSERT_EQ(first.status, -1);
    uint16_t count = run.state().checkpoint_count;

    // One key is enough for the wait after the restart message. A further key wait would meet the
    // end of the input and end the run with the break status, so the check for -1 below also shows
    // that there was none.
    SimRun again(pmconf_test::at286(), " ", 0, run.dir());
    Outcome o = analyse(again);
    ASSERT_EQ(o.status, -1);
    EXPECT_EQ(again.console(), "Restarting after checkpoint " + std::to_string(count) + " \r\n" + space_bar_now);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(0, std::memcmp(&o.entry, &first.entry, sizeof o.entry));
    EXPECT_EQ(again.pc().counters().resets, 0u);
    // The resumed run continues the count of the record and writes one more checkpoint.
    EXPECT_EQ(again.state().checkpoint_count, count + 1);
}

// Both machines use the same directory. The record carries the ROM checksum of the machine it was
// made on, and a leftover from another machine must neither resume the run nor mark a method as
// failed.
TEST(Restart, ACheckpointFromAnotherMachineIsDiscarded)
{
    SimRun other(profile("at286-9p"), std::string(64, ' '), 7);  // hangs in its code-9 trial
    ASSERT_EQ(analyse(other).status, simpc::exit_status_hang);

    SimRun run(pmconf_test::at286(), std::string(64, ' '), 0, other.dir());
    Outcome o = analyse(run);
    ASSERT_EQ(o.status, -1);
    // rfind with position 0 tests whether the output starts with the notice.
    EXPECT_EQ(run.console().rfind(keyboard_notice, 0), 0u) << "no restart message, the notice first";
    EXPECT_EQ(run.state().trial_code9, 1) << "the other machine's failed trial is forgotten";
    EXPECT_EQ(run.state().checkpoint_count, 17);
    EXPECT_EQ(o.result, 0);
}

TEST(Restart, ARecordThisProgramNeverWritesIsUnreadable)
{
    SimRun run(pmconf_test::at286());
    // Sets up the state without running the analysis, so the test can build a record of the proper
    // size and layout from it.
    run.prepare_analysis();
    pmconf::AnalysisState s;
    std::memcpy(&s, &run.state(), sizeof s);  // the fresh state
    s.entry.rom_checksum = run.bios_checksum();
    s.checkpoint_count = 3;
    // The size and the checksum fit this machine; the resume point is a value that names no phase.
    // The program must stop with status 1 instead of resuming somewhere or silently starting over.
    s.resume_point = 99;
    std::string record(reinterpret_cast<const char*>(&s), sizeof s);
    run.put_file("__CFGCK.DAT", record);
    Outcome o = analyse(run);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(run.console(),
              "Error reading checkpoint file\r\nDelete __CFGCK.DAT and __CFGCK.NEW to start the analysis afresh\r\n");
    EXPECT_EQ(run.file("__CFGCK.DAT"), record) << "the file is left for the user to look at";
}

TEST(Restart, VcpiAppearingBeforePhase3RefusesTheTrials)
{
    // A record that resumes at phase 3 on a machine that now runs a VCPI server.
    SimRun run(profile("emm-vcpi"));
    run.prepare_analysis();
    pmconf::AnalysisState s;
    std::memcpy(&s, &run.state(), sizeof s);
    s.entry.rom_checksum = run.bios_checksum();
    // Methods 2 and 1 failed, method 3 worked, in both searches.
    const uint8_t trials[4] = {0x00, 0x00, 0x01, 0xFF};
    // The method stands in the entry and in the state, and the trial arrays must agree with it.
    // They are indexed by method number less one: method 3 is element 2 with 01h, and FFh in
    // element 3 means that method 4 was not reached.
    s.entry.a20_enable_method = s.entry.a20_disable_method = s.enable_method = s.disable_method = 3;
    std::memcpy(s.enable_trials, trials, 4);
    std::memcpy(s.disable_trials, trials, 4);
    s.checkpoint_count = 4;
    s.resume_point = pmconf::phase_trials;
    run.put_file("__CFGCK.DAT", std::string(reinterpret_cast<const char*>(&s), sizeof s));
    Outcome o = analyse(run);
    ASSERT_EQ(o.status, -1);
    EXPECT_EQ(run.console(), "Restarting after checkpoint 4 \r\n" + space_bar_now +
                                 " \r\nCan't analyze machine with VCPI present (use -v flag).\r\n");
    // Not the 2 that the same machine gives from a fresh start: after a resume at phase 3 the
    // trials are refused, and the shutdown method stays at FFh.
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.entry.shutdown_method, 0xFF);
}

// Each key script runs dry, or delivers Ctrl-C, at a different wait. With " comment\r" the space
// answers the notice and the text the prompt, so the first A20 wait finds nothing and three
// checkpoints have been written.
TEST(EndOfInput, AtAKeyWaitOrTheCommentEndsLikeCtrlCAndKeepsTheCheckpoint)
{
    const struct {
        const char* name;
        std::string keys;
        uint16_t count;
    } cases[] = {
        {"at the keyboard notice", "", 1},
        {"at the comment prompt", " ", 1},
        {"at the first A20 key", " comment\r", 3},
        {"Ctrl-C at the notice", "\x03", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRun run(pmconf_test::at286(), c.keys);
        run.settings.ask_comment = true;
        Outcome o = analyse(run);
        EXPECT_EQ(o.status, simpc::exit_status_break);
        std::string file = run.file("__CFGCK.DAT");
        // Must hold before byte 32 is read below.
        ASSERT_EQ(file.size(), 201u);
        // Byte 32 is the low byte of the 16-bit checkpoint count; the counts here are small enough
        // for it to suffice.
        EXPECT_EQ(static_cast<uint8_t>(file[32]), c.count);
    }
}

// The code A trial: one switch confirmed by a key, then a series of 16,384
// switches while the user holds the space bar down, so that the keyboard's
// repeat runs across the switches; interrupts as they were before.
TEST(ReturnMethodTrials, CodeATrialSwitchesOnceThen16384TimesWithTheKeyHeld)
{
    SimRun run(pmconf_test::at286(), std::string(8, ' '));
    run.prepare_analysis();
    pmconf::AnalysisState& s = run.state();
    // Set by hand because the A20 search is skipped: the switches need a working A20 method in the
    // entry as well as in the state.
    s.entry.a20_enable_method = s.enable_method = 2;
    s.entry.a20_disable_method = s.disable_method = 2;
    s.enable_trials[1] = s.disable_trials[1] = pmconf::worked;  // method 2 is searched first
    s.resume_point = pmconf::phase_trials;
    s.touchdown_possible = 0;
    s.trial_code9 = pmconf::worked;  // as code 9's trial leaves them: code A is next
    s.trial_code9P = pmconf::unconfirmed;
    bool tried = false;
    ASSERT_EQ(run.ends_with([&] { tried = pmconf::try_return_methods(run.analysis()); }), -1) << run.pc().hang_reason();
    EXPECT_TRUE(tried);
    // Code A returns through one processor reset per switch, so the counter gives the switches: 1
    // confirmed by key and 16,384 in the series, 16,385 in total.
    EXPECT_EQ(run.pc().counters().resets, 1u + 16384u);
    EXPECT_EQ(s.trial_codeA, pmconf::worked);
    EXPECT_TRUE(contains(run.console(),
                         "Press and HOLD DOWN the space bar..  ...proceeding\r\n"
                         "You may release space bar\r\n"))
        << run.console();
}

// A tick that arrives in the first 16 switches settles the answer as 1. Otherwise 2048 more
// follow, 2064 in all, and only then may the answer be 0. The third case shows why: its tick
// arrives during the longer series, so stopping after 16 would give the wrong answer.
TEST(SafetyChecks, DisableCheckWaits2048MoreSwitchesBeforeAnsweringNo)
{
    const struct {
        const char* name;
        const char* machine;
        bool tick_pending;  // a timer tick waits at the 8259 when the check starts
        uint8_t answer;
        unsigned long switches;
    } cases[] = {
        {"restart keeps interrupts off", "at286", true, 0, 16 + 2048},
        {"tick let through at once", "at286-ticks", true, 1, 16},
        {"tick let through later", "at286-ticks", false, 1, 16 + 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRun run(profile(c.machine), "  ");
        run.prepare_analysis();
        if (c.tick_pending) {
            // A key wait with interrupts off lets the timer's request stand.
            run.pc().processor().disable_interrupts();
            // Time passes during this wait, so a timer tick falls due and stays pending. It takes
            // one of the two keys; the other is for the prompt of the check itself.
            run.pc().dos().dos_flush_and_read_key();
        }
        pmconf::AnalysisState& s = run.state();
        s.entry.a20_enable_method = s.enable_method = 2;
        s.entry.a20_disable_method = s.disable_method = 2;
        s.switch_method = 2;
        // Not zero on purpose, so that the expectation below can see the check clear the flags.
        s.switch_flags = 0x0006;
        // Neither 0 nor 1, so an answer that was never assigned cannot pass for a real one.
        uint8_t answer = 0xEE;
        ASSERT_EQ(run.ends_with([&] { answer = pmconf::check_disable_8259(run.analysis()); }), -1);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(run.pc().counters().resets, c.switches);
        EXPECT_EQ(s.switch_flags, 0) << "the checks leave the 8259 alone";
        // The count of ticks seen and the answer must agree: a tick was counted exactly when the
        // answer is 1.
        EXPECT_EQ(s.tick_count != 0, c.answer == 1);
        EXPECT_EQ(run.pc().dos().dos_get_vector(8).offset != simpc::SimulatedPC::tick_handler, true)
            << "the previous timer handler is back";
    }
}

// The check must notice a change in either of the two interrupt masks, whatever they were at the
// start, and put both back afterwards.
TEST(SafetyChecks, SaveCheckFindsAnyMaskTheRestartChanges)
{
    const struct {
        const char* name;
        // A value is what the restart writes into that mask; an empty one means that the restart
        // leaves the mask as it is.
        std::optional<uint8_t> master, slave;
        uint8_t answer;
        std::optional<uint16_t> found;  // the masks at the start (master, slave), if set
    } cases[] = {
        {"masks kept", {}, {}, 0, {}},
        {"slave changed, master kept", {}, 0x12, 1, {}},
        {"master changed", 0x00, {}, 1, {}},
        // Found all unmasked, and the restart unmasks the master: only the
        // pattern with every line masked shows the change.
        {"all unmasked found, master unmasked by the restart", 0x00, {}, 1, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simpc::MachineProfile p = pmconf_test::at286();
        // Both fields are assigned in every case, also when empty, so whatever the base profile
        // does to the masks is replaced.
        p.restart.sets_master_mask = c.master;
        p.restart.sets_slave_mask = c.slave;
        SimRun run(p, " ");
        run.prepare_analysis();
        pmconf::AnalysisState& s = run.state();
        s.entry.a20_enable_method = s.enable_method = 2;
        s.entry.a20_disable_method = s.disable_method = 2;
        s.switch_method = 1;
        if (c.found) {
            // Ports 21h and A1h hold the interrupt masks of the first and the second 8259. The
            // high byte of `found` goes to the first: 0x12FF would set 12h there and FFh on the
            // second.
            run.pc().port_out(0x21, static_cast<uint8_t>(*c.found >> 8));
            run.pc().port_out(0xA1, static_cast<uint8_t>(*c.found & 0xFF));
        }
        // Read after the setup above, so that these are the masks the check finds and has to
        // restore.
        uint8_t master = run.pc().port_in(0x21), slave = run.pc().port_in(0xA1);
        uint8_t answer = 0xEE;
        ASSERT_EQ(run.ends_with([&] { answer = pmconf::check_save_8259(run.analysis()); }), -1);
        EXPECT_EQ(answer, c.answer);
        // Holds for the cases where the restart overwrites a mask too: the check restores what it
        // found, not what the restart left.
        EXPECT_EQ(run.pc().port_in(0x21), master) << "the masks are written back";
        EXPECT_EQ(run.pc().port_in(0xA1), slave);
    }
}

}  // namespace
