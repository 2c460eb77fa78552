// Return-method trials: one switch with each method in a fixed order, each
// confirmed by a key; the held-key series of code A; the Touchdown detection.
#include "trials.h"

#include "analysis.h"
#include "checkpoint_file.h"
#include "machine_services.h"
#include "probes.h"
#include "prompts.h"
#include "state.h"
#include "switch_engine.h"

namespace pmconf {

namespace {

constexpr uint16_t mask_and_keep = mask_all_lines | keep_8259_masks;  // 0006h
constexpr uint16_t held_key_switches = 16384;

// Lets the typematic repeat of the held key drain: a pause that lasts as long as
// the processor takes to count, as on the machine the series ran on.
void release_pause()
{
    volatile uint32_t counter = 0;
    for (int round = 0; round < 20; ++round)
        for (uint32_t i = 0; i < 65536; ++i)
            counter = i;
    (void)counter;
}

// A trial with a checkpoint before it: the byte stays 00h if the machine hangs.
void checkpointed_trial(uint8_t AnalysisState::*trial, uint8_t method, uint16_t flags,
                        const char* note)
{
    AnalysisState& s = state();
    s.switch_method = method;
    s.switch_flags = flags;
    s.*trial = unconfirmed;
    write_checkpoint();
    trace(note);
    attempt_switch();
}

}  // namespace

void detect_touchdown()
{
    MachineServices& m = machine();
    bool interrupts_were_on = m.interrupts_enabled();
    m.disable_interrupts();
    uint16_t before = m.read_word(FarPointer{0xFFF4, 0xF000});
    m.read_word(FarPointer{0x8000, 0xF000});
    m.read_word(FarPointer{0xE000, 0xF000});
    m.read_word(FarPointer{0x8000, 0xF000});
    m.read_word(FarPointer{0xE000, 0xF000});
    uint16_t after = m.read_word(FarPointer{0xFFF4, 0xF000});
    state().touchdown_possible = before != after ? 1 : 0;
    if (interrupts_were_on)
        m.enable_interrupts();
}

void attempt_switch()
{
    trace("  [about to enter protected mode]\r\n");
    switch_series(1);
    trace("  [back in real mode now]\r\n");
    machine().dos_print("Back in real mode");
    ask_space_bar();
}

bool try_return_methods()
{
    MachineServices& m = machine();
    AnalysisState& s = state();

    if (vcpi_present()) {
        m.dos_print(" \r\n");
        m.dos_print("Can't analyze machine with VCPI present (use -v flag).\r\n");
        return false;
    }
    if (m.push_sp_stores_decremented()) {
        m.dos_print(" \r\n");
        m.dos_print("PMCONF: protected mode not possible on 8086/8088 machines\r\n");
        m.dos_exit(1);
    }
    if (cpu_is_386_into(s.idtr_scratch)) {
        // Repeated on every entry into phase 3, without a checkpoint.
        s.switch_method = method_386;
        trace("  [attempt 386 switch]\r\n");
        attempt_switch();
        s.trial_386 = worked;
        s.trial_code9 = unconfirmed;
        s.trial_code9P = unconfirmed;
        s.trial_codeA = unconfirmed;
    }
    if (s.touchdown_possible == 1 && s.trial_touchdown == not_tried) {
        checkpointed_trial(&AnalysisState::trial_touchdown, method_touchdown, 0,
                           "  [attempt Touchdown switch]\r\n");
        s.trial_touchdown = worked;
        write_checkpoint();
    }
    if (s.trial_code9 == not_tried) {
        checkpointed_trial(&AnalysisState::trial_code9, method_code9, mask_and_keep,
                           "  [attempt code 9 switch]\r\n");
        s.trial_code9 = worked;
        s.trial_code9P = unconfirmed;
        write_checkpoint();
    }
    if (s.trial_codeA == not_tried) {
        checkpointed_trial(&AnalysisState::trial_codeA, method_codeA, mask_and_keep,
                           "  [attempt code A switch]\r\n");
        m.dos_print("Press and HOLD DOWN the space bar.. ");
        wait_key();
        m.dos_print("...proceeding\r\n");
        s.switch_method = method_codeA;
        s.switch_flags = mask_and_keep;
        switch_series(held_key_switches);
        m.dos_print("You may release space bar\r\n");
        release_pause();
        m.dos_print("Back in real mode");
        ask_space_bar();
        s.trial_codeA = worked;
        s.trial_code9P = unconfirmed;
        write_checkpoint();
    }
    if (s.trial_code9P == not_tried) {
        checkpointed_trial(&AnalysisState::trial_code9P, method_code9P, mask_and_keep,
                           "  [attempt code 9P switch]\r\n");
        s.trial_code9P = worked;
        write_checkpoint();
    }
    return true;
}

}  // namespace pmconf
