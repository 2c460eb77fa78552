// The analysis state record, its fresh values and the checkpoint file.
#include "state.h"

#include <string.h>

namespace pmconf {

namespace {

const char checkpoint_name[] = "__CFGCK.DAT";

[[noreturn]] void fail(const char* message)
{
    machine().dos_print(message);
    machine().dos_exit(1);
    __builtin_unreachable();
}

}  // namespace

AnalysisData& analysis_data()
{
    return *reinterpret_cast<AnalysisData*>(machine().data_area());
}

uint32_t physical_address(const void* in_data_area)
{
    MachineServices& m = machine();
    const uint8_t* p = static_cast<const uint8_t*>(in_data_area);
    return static_cast<uint32_t>(m.program_segments().data) * 16u +
           static_cast<uint32_t>(p - m.data_area());
}

void reset_state()
{
    AnalysisState& s = state();
    memset(&s, 0, sizeof s);
    s.entry.a20_enable_method = method_none;
    s.entry.a20_disable_method = method_none;
    s.entry.shutdown_method = method_none;
    s.enable_method = 0xFF;
    s.disable_method = 0xFF;
    s.switch_method = method_none;
    s.trial_code9 = not_tried;
    s.trial_codeA = not_tried;
    s.trial_code9P = not_tried;
    s.trial_touchdown = not_tried;
    s.trial_386 = not_tried;
    memset(s.enable_trials, not_tried, sizeof s.enable_trials);
    memset(s.disable_trials, not_tried, sizeof s.disable_trials);
    memset(s.safety_code9, not_tried, sizeof s.safety_code9);
    memset(s.safety_codeA, not_tried, sizeof s.safety_codeA);
    memset(s.safety_code9P, not_tried, sizeof s.safety_code9P);
    s.chosen_method = method_none;
    s.comment.capacity = sizeof s.comment.db_comment;
    memcpy(s.vcpi_note, "  VCPI present ", sizeof s.vcpi_note);
}

bool read_checkpoint()
{
    MachineServices& m = machine();
    DosHandle h = m.dos_open_read(checkpoint_name);
    if (h < 0)
        return false;
    // A short record ends the program, so a half-loaded state is never used.
    AnalysisState& s = state();
    if (m.dos_read(h, &s, sizeof s) != static_cast<int>(sizeof s))
        fail("Error reading checkpoint file\r\n");
    m.dos_close(h);
    return true;
}

void write_checkpoint()
{
    MachineServices& m = machine();
    AnalysisState& s = state();
    s.checkpoint_count = static_cast<uint16_t>(s.checkpoint_count + 1);
    DosHandle h = m.dos_create(checkpoint_name);
    if (h < 0)
        fail("Error creating checkpoint file\r\n");
    if (m.dos_write(h, &s, sizeof s) != static_cast<int>(sizeof s))
        fail("Error writing checkpoint file\r\n");
    m.dos_close(h);
}

void take_phase_checkpoint(uint16_t phase)
{
    MachineServices& m = machine();
    // A resume restarts the phase with nothing but the record, so nothing may be
    // left on the stack that the phase would need.
    if (m.stack_pointer() != analysis_stack_top) {
        m.dos_print("Error - cannot checkpoint with data on stack\r\n");
        return;
    }
    state().resume_point = phase;
    write_checkpoint();
}

}  // namespace pmconf
