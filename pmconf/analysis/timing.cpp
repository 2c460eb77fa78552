// Switch timing over 32,000 switches per method, and the choice of the return
// method that the machine entry records.
#include "analysis/timing.h"

#include "analysis/probes.h"
#include "analysis/prompts.h"
#include "analysis/run_context.h"
#include "analysis/switch_engine.h"

namespace pmconf {

namespace {

// One progress mark is printed per batch, and 32 batches of 1000 make up the 32,000 switches.
constexpr int batches = 32;
constexpr uint16_t switches_per_batch = 1000;
constexpr uint32_t seconds_per_day = 86400;
constexpr uint16_t longest_time = 0xFFFF;

// The result needs 32 bits: 23:59:58 in BCD gives 82800 + 3540 + 58 = 86398, more than 16 bits
// hold.
uint32_t seconds_of_day(ClockTime t)
{
    return from_bcd(t.hours) * 3600 + from_bcd(t.minutes) * 60 + from_bcd(t.seconds);
}

// The method and its flags go into the state before the measurement, because measure_switch_time
// receives nothing but the run. The member pointer selects which time field gets the result.
void time_one(AnalysisRun& run, uint8_t method, uint16_t flags, uint16_t AnalysisState::*result, const char* note)
{
    AnalysisState& s = run.state();
    trace(run, note);
    s.switch_method = method;
    s.switch_flags = flags;
    s.*result = measure_switch_time(run);
}

}  // namespace

uint16_t elapsed_seconds(ClockTime start, ClockTime end)
{
    // Counted on the clock of the day, so that any number of hour changes and a
    // change of the day come out right; a measurement cannot last a day.
    uint32_t from = seconds_of_day(start);
    uint32_t to = seconds_of_day(end);
    // An end below the start means midnight was passed: from 23:59:50 (86390) to 00:00:10 (10) is
    // 10 + 86400 - 86390 = 20. Equal readings give 0.
    uint32_t elapsed = to >= from ? to - from : to + seconds_per_day - from;
    return elapsed > longest_time ? longest_time : static_cast<uint16_t>(elapsed);
}

// Each flag depends on its own byte alone, and any value other than worked leaves that flag clear.
uint16_t safety_flags(const uint8_t safety[3])
{
    uint16_t flags = 0;
    if (safety[safety_disable_8259] == worked) flags |= mask_all_lines;
    if (safety[safety_save_8259] == worked) flags |= keep_8259_masks;
    if (safety[safety_npx] == worked) flags |= save_coprocessor;
    return flags;
}

uint16_t measure_switch_time(AnalysisRun& run)
{
    BiosServices& bios = run.bios();
    DosConsoleServices& console = run.console();
    ClockTime start = bios.bios_read_clock();
    // The carriage return puts the cursor back on the first dot, so the space printed after each
    // batch wipes out one dot. This output lies between the two clock readings and counts in the
    // time.
    console.dos_print("................................\r");
    for (int i = 0; i < batches; ++i) {
        switch_series(run, switches_per_batch);
        console.dos_print(" ");
    }
    console.dos_print(" \r\n");
    ClockTime end = bios.bios_read_clock();
    return elapsed_seconds(start, end);
}

// A method whose trial did not work is skipped and its time field is left as it was.
void time_methods(AnalysisRun& run)
{
    AnalysisState& s = run.state();
    if (s.trial_386 != worked) trace(run, "  [timing protected/real switch]\r\n");
    if (s.trial_code9 == worked)
        time_one(run, method_code9, safety_flags(s.safety_code9), &AnalysisState::time_code9, "  [timing code 9]\r\n");
    if (s.trial_codeA == worked)
        time_one(run, method_codeA, safety_flags(s.safety_codeA), &AnalysisState::time_codeA, "  [timing code A]\r\n");
    if (s.trial_code9P == worked)
        time_one(run, method_code9P, safety_flags(s.safety_code9P), &AnalysisState::time_code9P,
                 "  [timing code 9P]\r\n");
    if (s.trial_touchdown == worked)
        time_one(run, method_touchdown, 0, &AnalysisState::time_touchdown, "  [timing code touchdown]\r\n");
    // The 386 switch is timed only for the report, since choose_return_method prefers it whatever
    // its time. The VCPI probe comes last and runs only when the other two conditions hold.
    if (s.trial_386 == worked && run.settings().report_time && !vcpi_present(run)) {
        run.console().dos_print("Timing protected/real switch.\r\n");
        time_one(run, method_386, 0, &AnalysisState::time_386, "  [timing 386 switch]\r\n");
    }
}

// Reads the stored times, so time_methods has to come first. With code A at 40, code 9 at 40 and
// code 9P at 38, code A survives the tie and then loses to code 9P. Touchdown is timed but is no
// candidate here.
void choose_return_method(AnalysisState& s)
{
    s.chosen_method = method_none;
    s.chosen_time = 0xFFFF;
    // Strictly faster wins, so a tie keeps the earlier of code A, code 9, code 9P.
    if (s.trial_codeA == worked) {
        s.chosen_method = method_codeA;
        s.chosen_time = s.time_codeA;
    }
    if (s.trial_code9 == worked && s.time_code9 < s.chosen_time) {
        s.chosen_method = method_code9;
        s.chosen_time = s.time_code9;
    }
    if (s.trial_code9P == worked && s.time_code9P < s.chosen_time) {
        s.chosen_method = method_code9P;
        s.chosen_time = s.time_code9P;
    }
    // Overrides even a faster method; the time chosen so far is replaced in the switch below.
    if (s.trial_386 == worked) s.chosen_method = method_386;

    MachineEntry& e = s.entry;
    switch (s.chosen_method) {
    case method_code9:
        e.shutdown_method = method_code9;
        // Flags are added to those already in the entry, never cleared. The 386 and no-method
        // cases leave them untouched.
        e.shutdown_flags = static_cast<uint16_t>(e.shutdown_flags | safety_flags(s.safety_code9));
        break;
    case method_codeA:
        e.shutdown_method = method_codeA;
        e.shutdown_flags = static_cast<uint16_t>(e.shutdown_flags | safety_flags(s.safety_codeA));
        break;
    case method_code9P:
        e.shutdown_method = method_code9P;
        e.shutdown_flags = static_cast<uint16_t>(e.shutdown_flags | safety_flags(s.safety_code9P));
        break;
    case method_386:
        s.chosen_time = s.time_386;
        e.shutdown_method = method_386;
        break;
    default: e.shutdown_method = method_none; break;
    }
}

}  // namespace pmconf
