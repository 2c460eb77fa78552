// Return-method trials: one switch with each method in a fixed order, each
// confirmed by a key; the held-key series of code A; the Touchdown detection.
#include "analysis/trials.h"

#include "analysis/checkpoint_file.h"
#include "analysis/hw_rom.h"
#include "analysis/probes.h"
#include "analysis/prompts.h"
#include "analysis/run_context.h"
#include "analysis/switch_engine.h"

namespace pmconf {

namespace {

// Switches to protected mode and back with one return method after another and records in the
// state which of them came back. Before a risky trial its byte goes to disk as unconfirmed, and
// only a return followed by a key press changes it to worked and saves it again. A rerun that
// resumes from this record after a hang no longer finds the byte untried and goes on to the next
// method. A success also rules out methods that are then not needed, so the order of the trials
// decides which ones run.
constexpr uint16_t mask_and_keep = mask_all_lines | keep_8259_masks;  // 0006h
constexpr uint16_t held_key_switches = 16384;

// A trial with a checkpoint before it: the byte stays 00h if the machine hangs.
void checkpointed_trial(AnalysisRun& run, uint8_t AnalysisState::*trial, uint8_t method, uint16_t flags,
                        const char* note)
{
    AnalysisState& s = run.state();
    // attempt_switch is not told the method, so it has to be in the state first. That also puts it
    // into the record saved below.
    s.switch_method = method;
    s.switch_flags = flags;
    s.*trial = unconfirmed;
    write_checkpoint(run);
    trace(run, note);
    attempt_switch(run);
}

}  // namespace

// Reads one word of the BIOS ROM, works the ROM switch and reads the same word again. A different
// value means that another ROM has appeared, and only then is the Touchdown trial offered.
void detect_touchdown(AnalysisRun& run)
{
    ProcessorServices& cpu = run.processor();
    MemoryServices& memory = run.memory();
    const FarPointer probe{touchdown_probe_offset, bios_rom_segment};
    // The earlier interrupt state is remembered, so a caller that had interrupts off gets them
    // back off.
    bool interrupts_were_on = cpu.interrupts_enabled();
    // An interrupt between the two reads could run BIOS code while the ROM is being switched.
    cpu.disable_interrupts();
    uint16_t before = memory.read_word(probe);
    switch_touchdown_rom(memory, bios_rom_segment);
    uint16_t after = memory.read_word(probe);
    run.state().touchdown_possible = before != after ? 1 : 0;
    if (interrupts_were_on) cpu.enable_interrupts();
}

void attempt_switch(AnalysisRun& run)
{
    trace(run, "  [about to enter protected mode]\r\n");
    switch_series(run, 1);
    trace(run, "  [back in real mode now]\r\n");
    run.console().dos_print("Back in real mode");
    // Waiting for a key is part of the trial: callers mark the method as worked only after this
    // returns, so the keyboard must have survived the switch as well.
    ask_space_bar(run.console());
}

bool try_return_methods(AnalysisRun& run)
{
    DosConsoleServices& console = run.console();
    AnalysisState& s = run.state();

    // Refused before any trial byte changes, so the record still shows the methods as untried.
    if (vcpi_present(run)) {
        console.dos_print(" \r\n");
        console.dos_print("Can't analyze machine with VCPI present (use -v flag).\r\n");
        return false;
    }
    // The 8086 and 8088 store SP after decrementing it, while the 80286 and later store the value
    // from before the push.
    if (run.processor().push_sp_stores_decremented()) {
        console.dos_print(" \r\n");
        console.dos_print("PMCONF: protected mode not possible on 8086/8088 machines\r\n");
        console.dos_exit(1);
    }
    if (cpu_is_386_into(run.processor(), s.idtr_scratch)) {
        // Repeated on every entry into phase 3, without a checkpoint.
        s.switch_method = method_386;
        trace(run, "  [attempt 386 switch]\r\n");
        attempt_switch(run);
        s.trial_386 = worked;
        // With the 386 switch working, these three are marked so that the untried tests below pass
        // over them. The Touchdown trial is not affected.
        s.trial_code9 = unconfirmed;
        s.trial_code9P = unconfirmed;
        s.trial_codeA = unconfirmed;
    }
    if (s.touchdown_possible == 1 && s.trial_touchdown == not_tried) {
        checkpointed_trial(run, &AnalysisState::trial_touchdown, method_touchdown, 0,
                           "  [attempt Touchdown switch]\r\n");
        s.trial_touchdown = worked;
        write_checkpoint(run);
    }
    if (s.trial_code9 == not_tried) {
        checkpointed_trial(run, &AnalysisState::trial_code9, method_code9, mask_and_keep,
                           "  [attempt code 9 switch]\r\n");
        s.trial_code9 = worked;
        // Code 9P is ruled out once code 9 works. If code 9 hangs instead, this line is not
        // reached and code 9P stays untried for a later run.
        s.trial_code9P = unconfirmed;
        write_checkpoint(run);
    }
    if (s.trial_codeA == not_tried) {
        checkpointed_trial(run, &AnalysisState::trial_codeA, method_codeA, mask_and_keep,
                           "  [attempt code A switch]\r\n");
        // The single switch above has already come back. The long series now repeats it while the
        // held key keeps sending keyboard input.
        console.dos_print("Press and HOLD DOWN the space bar.. ");
        wait_key(console);
        console.dos_print("...proceeding\r\n");
        s.switch_method = method_codeA;
        s.switch_flags = mask_and_keep;
        switch_series(run, held_key_switches);
        console.dos_print("You may release space bar\r\n");
        // The typematic repeat of the held key drains, for as long as the
        // machine the series ran on takes to count.
        run.processor().counting_pause(20);
        console.dos_print("Back in real mode");
        ask_space_bar(console);
        // Set only after the series and the second prompt, so a hang among the 16384 switches
        // leaves the 00h saved before the first one.
        s.trial_codeA = worked;
        s.trial_code9P = unconfirmed;
        write_checkpoint(run);
    }
    // Still untried here only if none of the 386 switch, code 9 and code A worked. For example,
    // when code 9 and code A each hang, the third run gets this far.
    if (s.trial_code9P == not_tried) {
        checkpointed_trial(run, &AnalysisState::trial_code9P, method_code9P, mask_and_keep,
                           "  [attempt code 9P switch]\r\n");
        s.trial_code9P = worked;
        write_checkpoint(run);
    }
    return true;
}

}  // namespace pmconf
