// analyze_machine: the phases of the analysis in their fixed order, each behind a
// phase checkpoint, with the early results and the restart logic.
#include <string.h>

#include "analysis/a20.h"
#include "analysis/analysis.h"
#include "analysis/checkpoint_file.h"
#include "analysis/hw_8259.h"
#include "analysis/hw_cpu.h"
#include "analysis/probes.h"
#include "analysis/prompts.h"
#include "analysis/run_context.h"
#include "analysis/safety.h"
#include "analysis/switch_engine.h"
#include "analysis/timing.h"
#include "analysis/trials.h"

namespace pmconf {

namespace {

// Runs the whole analysis and turns its outcome into one AnalysisResult. analyze_machine moves to
// the analysis stack, clears the record, tries to load a checkpoint over it, and then uses
// resume_point to decide where to join the sequence. A fresh run goes through early_result, which
// may end it at once; otherwise the A20 methods are found before the return methods, whose trials
// come before safety checks and timing. The steps share their findings through the AnalysisState
// in the data segment, so a restarted run can pick them up from the checkpoint. Results of
// analyze_machine are built by finish, which also restores the caller's masks and stack pointer.
static_assert(comment_text_size == sizeof(CommentLine::db_comment) + 1);

// What the run puts back on every return, not checkpointed: the 8259 masks at
// the start and the caller's stack pointer.
struct CallerState {
    uint16_t masks;
    uint16_t stack_pointer;
};

// The list ends at a null pointer, so a table without its closing nullptr would be read past its
// end.
void print_lines(DosConsoleServices& console, const char* const* lines)
{
    for (; *lines; ++lines) console.dos_print(*lines);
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

// Looks only at the three methods in the entry: a single method_none makes the result
// inconclusive, whatever the trial, safety or timing bytes say.
int16_t verdict(const AnalysisState& s)
{
    const MachineEntry& e = s.entry;
    if (e.a20_enable_method == method_none || e.a20_disable_method == method_none || e.shutdown_method == method_none)
        return analysis_inconclusive;
    return analysis_complete;
}

AnalysisResult finish(AnalysisRun& run, int16_t code, const CallerState& caller)
{
    write_pic_masks(run.ports(), caller.masks);
    run.stack().set_stack_pointer(caller.stack_pointer);
    const AnalysisState& s = run.state();
    AnalysisResult result;
    result.code = code;
    result.resumed_at_verdict = false;
    // Copies the entry out of the packed record, so the result no longer depends on the data
    // segment.
    memcpy(&result.entry, &s.entry, sizeof result.entry);
    comment_text(s.comment, result.comment);
    // Still zero from fresh_state when a fresh run ends before any method is timed.
    result.switch_time = static_cast<int16_t>(s.chosen_time);
    return result;
}

// The steps before phase 1 on a run that does not resume; true with *code set
// when the analysis ends early.
bool early_result(AnalysisRun& run, const AnalysisRequest& request, int16_t* code)
{
    DosConsoleServices& console = run.console();
    AnalysisState& s = run.state();

    // The checksum enters the record before it is first written, because analyze_machine compares
    // it with the running machine's to reject a foreign checkpoint.
    s.entry.rom_checksum = run.bios_checksum();
    write_checkpoint(run);

    // The first matching row wins, so a later duplicate is ignored; a count of zero skips the
    // search.
    for (int16_t i = 0; i < request.count; ++i)
        if (request.table[i].rom_checksum == s.entry.rom_checksum) {
            memcpy(&s.entry, &request.table[i], sizeof s.entry);
            *code = analysis_in_table;
            return true;
        }

    if (vcpi_present(run)) {
        print_lines(console, vcpi_text);
        // The note's 15 bytes carry no terminator; in a fresh record the zero byte after them ends
        // the text for comment_text.
        memcpy(s.comment.db_comment, s.vcpi_note, sizeof s.vcpi_note);
        // Hands the caller's own entry back, replacing the FFh methods and the checksum stored
        // above.
        memcpy(&s.entry, &request.entry, sizeof s.entry);
        *code = analysis_not_needed;
        return true;
    }
    // Reached only without VCPI: protection already enabled means a manager holds the processor,
    // so the trials cannot run. The entry keeps its method_none values here.
    if (run.processor().store_msw() & msw_protection_enable) {
        print_lines(console, no_vcpi_text);
        *code = analysis_not_needed;
        return true;
    }
    if (identify_known_machine(run, &s.entry)) {
        console.dos_print("  Known machine (VECTRA, PS/2)\r\n");
        // The verdict's checkpoint, as after a whole analysis: a run that stops
        // before the entry is everywhere it goes resumes at the verdict.
        take_phase_checkpoint(run, phase_verdict);
        *code = analysis_complete;
        return true;
    }

    print_lines(console, keyboard_notice);
    wait_key(console);
    console.dos_print("  proceeding...\r\n");

    if (run.settings().ask_comment) {
        console.dos_print(" \r\n");
        console.dos_print("Please enter comment for database file:\r\n");
        // DOS reads the capacity from the buffer's first byte, so it must be set before the call.
        // It is 81 with the carriage return, leaving room for 80 typed characters.
        s.comment.capacity = sizeof s.comment.db_comment;
        console.dos_read_line(reinterpret_cast<uint8_t*>(&s.comment));
        console.dos_print(" \r\n");
    }

    // Runs only once the early exits are ruled out; a run that resumes at a phase skips it and
    // works from the loaded record.
    detect_touchdown(run);
    return false;
}

// Phases 1 and 2; false when a method was not found.
bool find_a20_methods(AnalysisRun& run, uint16_t resume)
{
    DosConsoleServices& console = run.console();
    AnalysisState& s = run.state();
    // Resume values 0 and 1 enter this block. With 2 it is skipped, and enable_method keeps the
    // value loaded from the record.
    if (resume <= phase_enable_a20) {
        if (s.entry.a20_enable_method == method_none) {
            // Taken before the search, so that a hang during it leaves the phase named for the
            // next start.
            take_phase_checkpoint(run, phase_enable_a20);
            find_enable_method(run);
            if (s.entry.a20_enable_method == method_none) {
                console.dos_print("Cannot find method to enable A20\r\n");
                return false;
            }
        }
        // Also reached when the entry already had a method, so the working copy is set with or
        // without a search.
        s.enable_method = s.entry.a20_enable_method;
    }
    if (resume <= phase_disable_a20) {
        if (s.entry.a20_disable_method == method_none) {
            take_phase_checkpoint(run, phase_disable_a20);
            find_disable_method(run);
            if (s.entry.a20_disable_method == method_none) {
                console.dos_print("Cannot find method to disable A20\r\n");
                return false;
            }
        }
        s.disable_method = s.entry.a20_disable_method;
    }
    return true;
}

// Phases 3 to 5, from the phase a restart names.
void find_return_method(AnalysisRun& run, uint16_t resume)
{
    AnalysisState& s = run.state();
    // A return method that is already known makes phases 3 to 5 needless, but a restart inside
    // those phases still finishes them.
    if (resume <= phase_disable_a20 && s.entry.shutdown_method != method_none) return;
    // A restart at phase 3, 4 or 5 continues after that phase's checkpoint.
    if (resume <= phase_trials) {
        // With resume at 3 the record already stands at this phase. With 4, the trials are
        // skipped, safety runs without a new checkpoint, and timing takes its own.
        if (resume < phase_trials) take_phase_checkpoint(run, phase_trials);
        trace(run, "  [about to analyze shut method]\r\n");
        // Without a usable return method there is nothing to check or time; verdict then judges
        // the entry as it stands.
        if (!try_return_methods(run)) return;
    }
    if (resume <= phase_safety) {
        if (resume < phase_safety) take_phase_checkpoint(run, phase_safety);
        trace(run, "  [about to check safety]\r\n");
        check_safety(run);
    }
    // Needs no outer test, since the caller comes here only with resume below phase_verdict; at 5
    // timing starts directly.
    if (resume < phase_timing) take_phase_checkpoint(run, phase_timing);
    trace(run, "  [about to time switch]\r\n");
    time_methods(run);
    // Must come last: it receives only the record, so the findings of the earlier phases have to
    // be there.
    choose_return_method(s);
}

}  // namespace

AnalysisResult analyze_machine(const AnalysisRequest& request)
{
    AnalysisRun run(request.machine, request.settings, *request.checksum);
    StackServices& stack = run.stack();
    ProgramSegments segs = run.memory().program_segments();
    CallerState caller;
    // Has to be read before the switch to the analysis stack below, or finish would restore the
    // wrong value.
    caller.stack_pointer = stack.stack_pointer();
    run.processor().load_segment(SegmentRegister::ss, segs.stack);
    stack.set_stack_pointer(analysis_stack_top);
    // The tables lie behind the state in AnalysisData, so clearing the state afterwards leaves
    // them intact.
    build_descriptor_tables(run);

    AnalysisState& s = run.state();
    // Must precede read_checkpoint, as it wipes the whole record and would erase anything loaded.
    fresh_state(s);
    if (read_checkpoint(run, probe_processor(run.processor())) && s.entry.rom_checksum != run.bios_checksum()) {
        // Another machine's record: its trial bytes and methods mean nothing here.
        fresh_state(s);
    }

    // Read before the first mode switch and before every path to finish, which writes these masks
    // back.
    caller.masks = read_pic_masks(run.ports());

    // Zero in a fresh record, so the restart message and key prompt appear only after a checkpoint
    // was accepted.
    if (s.checkpoint_count != 0) {
        DosConsoleServices& console = run.console();
        console.dos_print("Restarting after checkpoint ");
        print_decimal(console, s.checkpoint_count);
        console.dos_print(" \r\n");
        ask_space_bar_now(console);
    }

    // A record that names no phase was refused when it was read.
    uint16_t resume = s.resume_point;
    if (resume == 0) {
        int16_t code;
        if (early_result(run, request, &code)) return finish(run, code, caller);
    }
    // A resume at 3 or later skips the A20 search. A failed search ends here without a verdict
    // checkpoint.
    if (resume < phase_trials && !find_a20_methods(run, resume)) return finish(run, analysis_inconclusive, caller);
    if (resume < phase_verdict) find_return_method(run, resume);

    take_phase_checkpoint(run, phase_verdict);
    AnalysisResult result = finish(run, verdict(s), caller);
    // Set after finish, which initialises it to false; true only when resume was 6 and no phase
    // ran in this call.
    result.resumed_at_verdict = resume == phase_verdict;
    return result;
}

}  // namespace pmconf
