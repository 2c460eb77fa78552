// The crash-safe write of the checkpoint file, and its deletion.
#include "analysis/checkpoint_file.h"

#include "analysis/run_context.h"

namespace pmconf {

namespace {

[[noreturn]] void end_run(DosConsoleServices& console)
{
    console.dos_exit(1);
    __builtin_unreachable();
}

[[noreturn]] void cannot_create(DosConsoleServices& console)
{
    console.dos_print("Error creating checkpoint file\r\n");
    console.dos_print(checkpoint_file_name);
    console.dos_print(" and ");
    console.dos_print(checkpoint_new_file_name);
    console.dos_print(" must be files that can be written\r\n");
    end_run(console);
}

[[noreturn]] void cannot_write(DosConsoleServices& console)
{
    console.dos_print("Error writing checkpoint file\r\n");
    end_run(console);
}

// Puts the second file in the place of the first. A host rename replaces the
// old file at once; DOS renames onto no existing name, so there the old file is
// deleted first, and until the rename only the second file holds a record.
bool replace_checkpoint_file(DosFileServices& m)
{
    if (m.dos_rename(checkpoint_new_file_name, checkpoint_file_name) == 0) return true;
    int deleted = m.dos_delete(checkpoint_file_name);
    if (deleted != 0 && deleted != -dos_error_file_not_found) return false;
    return m.dos_rename(checkpoint_new_file_name, checkpoint_file_name) == 0;
}

}  // namespace

void write_checkpoint(AnalysisRun& run)
{
    DosFileServices& m = run.files();
    AnalysisState& s = run.state();
    s.checkpoint_count = static_cast<uint16_t>(s.checkpoint_count + 1);
    DosHandle h = m.dos_create(checkpoint_new_file_name);
    if (h < 0) cannot_create(run.console());
    bool written = m.dos_write(h, &s, sizeof s) == static_cast<int>(sizeof s);
    bool closed = m.dos_close(h);
    if (!written || !closed) {
        m.dos_delete(checkpoint_new_file_name);
        cannot_write(run.console());
    }
    if (!replace_checkpoint_file(m)) {
        m.dos_delete(checkpoint_new_file_name);
        cannot_create(run.console());
    }
}

void take_phase_checkpoint(AnalysisRun& run, uint16_t phase)
{
    // A resume restarts the phase with nothing but the record, so nothing may be
    // left on the stack that the phase would need.
    if (run.stack().stack_pointer() != analysis_stack_top) {
        run.console().dos_print("Error - cannot checkpoint with data on stack\r\n");
        return;
    }
    run.state().resume_point = phase;
    write_checkpoint(run);
}

void delete_checkpoint_files(DosFileServices& m)
{
    m.dos_delete(checkpoint_new_file_name);
    m.dos_delete(checkpoint_file_name);
}

}  // namespace pmconf
