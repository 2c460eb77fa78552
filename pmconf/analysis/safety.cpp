// Safety checks across a return through a processor reset: does the BIOS
// restart let timer ticks through, and does it keep the 8259 masks?
#include "safety.h"

#include "analysis.h"
#include "checkpoint_file.h"
#include "machine_services.h"
#include "prompts.h"
#include "state.h"
#include "switch_engine.h"

namespace pmconf {

namespace {

enum : uint16_t { pic_master_mask = 0x21, pic_slave_mask = 0xA1 };
constexpr uint8_t timer_vector = 0x08;

void leave_8259_alone()
{
    AnalysisState& s = state();
    s.switch_flags = static_cast<uint16_t>(s.switch_flags & ~(keep_8259_masks | mask_all_lines));
}

// Master mask in the high byte, slave mask in the low byte.
uint16_t read_masks()
{
    MachineServices& m = machine();
    uint16_t master = m.port_in(pic_master_mask);
    uint16_t slave = m.port_in(pic_slave_mask);
    return static_cast<uint16_t>(master << 8 | slave);
}

void write_masks(uint16_t masks)
{
    MachineServices& m = machine();
    m.port_out(pic_master_mask, static_cast<uint8_t>(masks >> 8));
    m.io_delay(3);
    m.port_out(pic_slave_mask, static_cast<uint8_t>(masks));
    m.io_delay(3);
}

bool pattern_survives(uint16_t pattern)
{
    leave_8259_alone();
    uint16_t kept = read_masks();
    write_masks(pattern);
    switch_series(16);
    uint16_t after = read_masks();
    write_masks(kept);
    return after == pattern;
}

struct MethodSafety {
    uint8_t AnalysisState::*trial;
    uint8_t (AnalysisState::*safety)[3];
    uint8_t method;
    const char* note;
};

const MethodSafety checked_methods[3] = {
    {&AnalysisState::trial_code9, &AnalysisState::safety_code9, method_code9,
     "  [Checking code 9 safety]\r\n"},
    {&AnalysisState::trial_codeA, &AnalysisState::safety_codeA, method_codeA,
     "  [Checking code A safety]\r\n"},
    {&AnalysisState::trial_code9P, &AnalysisState::safety_code9P, method_code9P,
     "  [Checking code 9P safety]\r\n"},
};

}  // namespace

void check_safety()
{
    AnalysisState& s = state();
    trace("  [Check safety across switch to real mode]\r\n");
    for (const MethodSafety& method : checked_methods) {
        if (s.*method.trial != worked)
            continue;
        uint8_t* safety = s.*method.safety;
        trace(method.note);
        s.switch_method = method.method;
        if (safety[safety_disable_8259] == not_tried) {
            // Cautious value first: a hang during the check counts as yes.
            safety[safety_disable_8259] = worked;
            write_checkpoint();
            uint8_t answer = check_disable_8259();
            if (answer == 1) {
                trace("[Interrupts were enabled, 8259 needs to be disabled]\r\n");
                safety[safety_save_8259] = worked;
            }
            safety[safety_disable_8259] = answer;
        }
        if (safety[safety_save_8259] == not_tried) {
            safety[safety_save_8259] = worked;
            write_checkpoint();
            uint8_t answer = check_save_8259();
            safety[safety_save_8259] = answer;
            if (answer == 1)
                trace("[8259 save required]\r\n");
        }
        safety[safety_npx] = unconfirmed;
        safety[safety_npx] = check_save_npx();
    }
}

uint8_t check_disable_8259()
{
    MachineServices& m = machine();
    AnalysisData& d = analysis_data();
    trace("  [check disable 8259]\r\n");
    leave_8259_alone();
    bool interrupts_were_on = m.interrupts_enabled();
    m.disable_interrupts();

    d.tick_chain = m.dos_get_vector(timer_vector);
    d.tick_counter = 0;
    d.state.tick_count = 0;
    m.dos_set_vector(timer_vector, m.tick_handler_address(&d.tick_counter, &d.tick_chain));
    switch_series(16);
    if (d.tick_counter == 0)
        switch_series(2048);
    d.state.tick_count = d.tick_counter;
    uint8_t answer = d.tick_counter != 0 ? 1 : 0;

    m.dos_set_vector(timer_vector, d.tick_chain);
    if (interrupts_were_on)
        m.enable_interrupts();
    ask_space_bar_now();
    return answer;
}

uint8_t check_save_8259()
{
    trace("  [check save 8259]\r\n");
    const uint16_t patterns[3] = {read_masks(), 0x0000, 0xFFFF};
    uint8_t answer = 0;
    for (uint16_t pattern : patterns)
        if (!pattern_survives(pattern)) {
            answer = 1;
            break;
        }
    ask_space_bar_now();
    return answer;
}

uint8_t check_save_npx()
{
    trace("  [check save NPX]\r\n");
    return 0;
}

}  // namespace pmconf
