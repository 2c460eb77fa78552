// Safety checks across a return through a processor reset: does the BIOS
// restart let timer ticks through, and does it keep the 8259 masks?
#include "analysis/safety.h"

#include "analysis/checkpoint_file.h"
#include "analysis/hw_8259.h"
#include "analysis/prompts.h"
#include "analysis/run_context.h"
#include "analysis/switch_engine.h"

namespace pmconf {

namespace {

// Runs mode switches with each of three return methods whose trial worked, and records how the
// 8259s must be treated. check_safety selects the method in the state record, then asks whether
// timer ticks get through and after that whether the masks are kept. A cautious answer is stored
// and checkpointed before each of these two checks, so a restart after a hang moves on to the next
// question.
constexpr uint8_t timer_vector = 0x08;

void leave_8259_alone(AnalysisState& s)
{
    // With both bits clear, the checks see what the return does by itself.
    s.switch_flags = static_cast<uint16_t>(s.switch_flags & ~(keep_8259_masks | mask_all_lines));
}

bool pattern_survives(AnalysisRun& run, uint16_t pattern)
{
    PortServices& ports = run.ports();
    leave_8259_alone(run.state());
    uint16_t kept = read_pic_masks(ports);
    write_pic_masks(ports, pattern);
    switch_series(run, 16);
    uint16_t after = read_pic_masks(ports);
    // Put back before the comparison, so a lost pattern leaves the masks as they were found too.
    write_pic_masks(ports, kept);
    return after == pattern;
}

// Pointers to members let one loop serve the methods, whose trial and safety bytes are separate
// fields of the record.
struct MethodSafety {
    uint8_t AnalysisState::*trial;
    uint8_t (AnalysisState::*safety)[3];
    uint8_t method;
    const char* note;
};

const MethodSafety checked_methods[3] = {
    {&AnalysisState::trial_code9, &AnalysisState::safety_code9, method_code9, "  [Checking code 9 safety]\r\n"},
    {&AnalysisState::trial_codeA, &AnalysisState::safety_codeA, method_codeA, "  [Checking code A safety]\r\n"},
    {&AnalysisState::trial_code9P, &AnalysisState::safety_code9P, method_code9P, "  [Checking code 9P safety]\r\n"},
};

}  // namespace

void check_safety(AnalysisRun& run)
{
    AnalysisState& s = run.state();
    trace(run, "  [Check safety across switch to real mode]\r\n");
    for (const MethodSafety& method : checked_methods) {
        if (s.*method.trial != worked) continue;
        uint8_t* safety = s.*method.safety;
        trace(run, method.note);
        s.switch_method = method.method;
        if (safety[safety_disable_8259] == not_tried) {
            // Cautious value first: a hang during the check counts as yes.
            safety[safety_disable_8259] = worked;
            write_checkpoint(run);
            uint8_t answer = check_disable_8259(run);
            if (answer == 1) {
                trace(run, "[Interrupts were enabled, 8259 needs to be disabled]\r\n");
                // A yes settles the save question as well: the byte is no longer not_tried, so
                // check_save_8259 is skipped for this method.
                safety[safety_save_8259] = worked;
            }
            safety[safety_disable_8259] = answer;
        }
        if (safety[safety_save_8259] == not_tried) {
            safety[safety_save_8259] = worked;
            write_checkpoint(run);
            uint8_t answer = check_save_8259(run);
            safety[safety_save_8259] = answer;
            if (answer == 1) trace(run, "[8259 save required]\r\n");
        }
        safety[safety_npx] = unconfirmed;
        safety[safety_npx] = check_save_npx(run);
    }
}

uint8_t check_disable_8259(AnalysisRun& run)
{
    ProcessorServices& cpu = run.processor();
    DosVectorServices& vectors = run.vectors();
    AnalysisData& d = run.data();
    trace(run, "  [check disable 8259]\r\n");
    leave_8259_alone(d.state);
    bool interrupts_were_on = cpu.interrupts_enabled();
    // Interrupts are off from here on, so a counted tick means that they were turned on during a
    // switch.
    cpu.disable_interrupts();

    d.tick_chain = vectors.dos_get_vector(timer_vector);
    d.tick_counter = 0;
    d.state.tick_count = 0;
    vectors.dos_set_vector(timer_vector, run.timer().tick_handler_address(&d.tick_counter, &d.tick_chain));
    switch_series(run, 16);
    // Sixteen switches may all fall between two ticks, which come about 55 ms apart, so a no needs
    // 2048 more.
    if (d.tick_counter == 0) switch_series(run, 2048);
    d.state.tick_count = d.tick_counter;
    uint8_t answer = d.tick_counter != 0 ? 1 : 0;

    vectors.dos_set_vector(timer_vector, d.tick_chain);
    if (interrupts_were_on) cpu.enable_interrupts();
    ask_space_bar_now(run.console());
    return answer;
}

uint8_t check_save_8259(AnalysisRun& run)
{
    trace(run, "  [check save 8259]\r\n");
    // A return that writes one fixed mask can match 0x0000 or 0xFFFF but not both, so one of the
    // patterns exposes it.
    const uint16_t patterns[3] = {read_pic_masks(run.ports()), 0x0000, 0xFFFF};
    uint8_t answer = 0;
    for (uint16_t pattern : patterns)
        if (!pattern_survives(run, pattern)) {
            answer = 1;
            break;
        }
    ask_space_bar_now(run.console());
    return answer;
}

uint8_t check_save_npx(AnalysisRun& run)
{
    trace(run, "  [check save NPX]\r\n");
    return 0;
}

}  // namespace pmconf
