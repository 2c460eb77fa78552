// analyze_machine: the phases of the analysis in their fixed order, each behind a
// phase checkpoint, with the early results and the restart logic.
#include <string.h>

#include "a20.h"
#include "analysis.h"
#include "checkpoint_file.h"
#include "machine_services.h"
#include "probes.h"
#include "prompts.h"
#include "safety.h"
#include "state.h"
#include "switch_engine.h"
#include "timing.h"
#include "trials.h"

namespace pmconf {

int16_t verbose;
int16_t report_time;
const char* db_name;

namespace {

enum : uint16_t { pic_master_mask = 0x21, pic_slave_mask = 0xA1 };
constexpr uint16_t msw_protection_enabled = 0x0001;

// Not checkpointed: the 8259 masks at the start, written back on every return.
uint8_t entry_master_mask;
uint8_t entry_slave_mask;
uint16_t caller_stack_pointer;

// The comment as the driver sees it: a C string even when 80 characters and the
// carriage return fill the record's buffer.
char comment_text[sizeof(CommentLine::db_comment) + 1];

void print_lines(const char* const* lines)
{
    for (; *lines; ++lines)
        machine().dos_print(*lines);
}

const char* const vcpi_text[] = {
    " \r\n",
    "  This machine is running an expanded memory manager\r\n",
    "  that supports the Virtual Control Program Interface.\r\n",
    "  As long as that program (QEMM, 386max) remains in\r\n",
    "  the system, you do not need to configure PMCORE.\r\n",
    " \r\n",
    nullptr,
};

const char* const no_vcpi_text[] = {
    "  This machine is running an expanded memory manager\r\n",
    "  that does not support the Virtual Control Program\r\n",
    "  Interface.  PMCORE cannot be run out of\r\n",
    "  extended memory while this driver is active. You\r\n",
    "  must remove the expanded memory manager from your\r\n",
    "  config.sys file and then reboot in order to use the\r\n",
    "  protected mode kernels.\r\n",
    " \r\n",
    nullptr,
};

const char* const keyboard_notice[] = {
    " \r\n",
    "  PMCONF will periodically ask you to type a key in order\r\n",
    "  to verify that your keyboard is still working.  If the\r\n",
    "  keyboard appears to be dead, please reboot the machine\r\n",
    "  and run PMCONF again.  A checkpoint file is used to\r\n",
    "  restart PMCONF beyond the failing test.\r\n",
    " \r\n",
    "  Proceed? (space to continue, control-C to quit): ",
    nullptr,
};

int16_t verdict()
{
    const MachineEntry& e = state().entry;
    if (e.a20_enable_method == method_none || e.a20_disable_method == method_none ||
        e.shutdown_method == method_none)
        return -1;
    return 0;
}

int16_t finish(int16_t result, MachineEntry* caller_entry)
{
    MachineServices& m = machine();
    m.port_out(pic_master_mask, entry_master_mask);
    m.io_delay(3);
    m.port_out(pic_slave_mask, entry_slave_mask);
    m.io_delay(3);
    m.set_stack_pointer(caller_stack_pointer);
    memcpy(caller_entry, &state().entry, sizeof *caller_entry);
    return result;
}

// The steps before phase 1 on a run that does not resume; true with *result set
// when the analysis ends early.
bool early_result(MachineEntry* caller_entry, MachineEntry* table, int16_t count,
                  int16_t* result)
{
    MachineServices& m = machine();
    AnalysisState& s = state();

    s.entry.rom_checksum = bios_checksum();
    write_checkpoint();

    for (int16_t i = 0; i < count; ++i)
        if (table[i].rom_checksum == s.entry.rom_checksum) {
            memcpy(&s.entry, &table[i], sizeof s.entry);
            db_name = nullptr;
            *result = 1;
            return true;
        }

    if (vcpi_present()) {
        print_lines(vcpi_text);
        memcpy(s.comment.db_comment, s.vcpi_note, sizeof s.vcpi_note);
        memcpy(&s.entry, caller_entry, sizeof s.entry);
        *result = 2;
        return true;
    }
    if (m.store_msw() & msw_protection_enabled) {
        print_lines(no_vcpi_text);
        *result = 2;
        return true;
    }
    if (identify_known_machine(&s.entry)) {
        m.dos_print("  Known machine (VECTRA, PS/2)\r\n");
        *result = 0;
        return true;
    }

    print_lines(keyboard_notice);
    wait_key();
    m.dos_print("  proceeding...\r\n");

    if (db_name) {
        m.dos_print(" \r\n");
        m.dos_print("Please enter comment for database file:\r\n");
        s.comment.capacity = sizeof s.comment.db_comment;
        m.dos_read_line(reinterpret_cast<uint8_t*>(&s.comment));
        m.dos_print(" \r\n");
    }

    detect_touchdown();
    return false;
}

// Phases 1 and 2; false when a method was not found.
bool find_a20_methods(uint16_t resume)
{
    MachineServices& m = machine();
    AnalysisState& s = state();
    if (resume <= phase_enable_a20) {
        if (s.entry.a20_enable_method == method_none) {
            take_phase_checkpoint(phase_enable_a20);
            find_enable_method();
            if (s.entry.a20_enable_method == method_none) {
                m.dos_print("Cannot find method to enable A20\r\n");
                return false;
            }
        }
        s.enable_method = s.entry.a20_enable_method;
    }
    if (resume <= phase_disable_a20) {
        if (s.entry.a20_disable_method == method_none) {
            take_phase_checkpoint(phase_disable_a20);
            find_disable_method();
            if (s.entry.a20_disable_method == method_none) {
                m.dos_print("Cannot find method to disable A20\r\n");
                return false;
            }
        }
        s.disable_method = s.entry.a20_disable_method;
    }
    return true;
}

// Phases 3 to 5, from the phase a restart names.
void find_return_method(uint16_t resume)
{
    AnalysisState& s = state();
    if (resume <= phase_disable_a20 && s.entry.shutdown_method != method_none)
        return;
    // A restart at phase 3, 4 or 5 continues after that phase's checkpoint.
    if (resume <= phase_trials) {
        if (resume < phase_trials)
            take_phase_checkpoint(phase_trials);
        trace("  [about to analyze shut method]\r\n");
        if (!try_return_methods())
            return;
    }
    if (resume <= phase_safety) {
        if (resume < phase_safety)
            take_phase_checkpoint(phase_safety);
        trace("  [about to check safety]\r\n");
        check_safety();
    }
    if (resume < phase_timing)
        take_phase_checkpoint(phase_timing);
    trace("  [about to time switch]\r\n");
    time_methods();
    choose_return_method();
}

}  // namespace

int16_t analyze_machine(MachineEntry* entry, MachineEntry* table, int16_t count)
{
    MachineServices& m = machine();
    ProgramSegments segs = m.program_segments();
    caller_stack_pointer = m.stack_pointer();
    m.load_segment(SegmentRegister::ss, segs.stack);
    m.set_stack_pointer(analysis_stack_top);
    build_descriptor_tables();

    reset_state();
    AnalysisState& s = state();
    if (read_checkpoint() && s.entry.rom_checksum != bios_checksum()) {
        // Another machine's record: its trial bytes and methods mean nothing here.
        reset_state();
    }

    entry_master_mask = m.port_in(pic_master_mask);
    entry_slave_mask = m.port_in(pic_slave_mask);

    if (s.checkpoint_count != 0) {
        m.dos_print("Restarting after checkpoint ");
        print_decimal(s.checkpoint_count);
        m.dos_print(" \r\n");
        ask_space_bar_now();
    }

    // A record that names no phase was refused when it was read.
    uint16_t resume = s.resume_point;
    if (resume == 0) {
        int16_t result;
        if (early_result(entry, table, count, &result))
            return finish(result, entry);
    }
    if (resume < phase_trials && !find_a20_methods(resume))
        return finish(-1, entry);
    if (resume < phase_verdict)
        find_return_method(resume);

    take_phase_checkpoint(phase_verdict);
    return finish(verdict(), entry);
}

const char* analysis_db_comment()
{
    const CommentLine& c = state().comment;
    size_t n = 0;
    while (n < sizeof c.db_comment && c.db_comment[n] != '\0')
        ++n;
    memcpy(comment_text, c.db_comment, n);
    comment_text[n] = '\0';
    return comment_text;
}

int16_t switch_time_count()
{
    return static_cast<int16_t>(state().chosen_time);
}

}  // namespace pmconf
