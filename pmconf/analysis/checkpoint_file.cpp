// The crash-safe write of the checkpoint file, and its deletion.
#include "checkpoint_file.h"

#include "machine_services.h"
#include "state.h"

namespace pmconf {

namespace {

[[noreturn]] void end_run()
{
    machine().dos_exit(1);
    __builtin_unreachable();
}

[[noreturn]] void cannot_create()
{
    MachineServices& m = machine();
    m.dos_print("Error creating checkpoint file\r\n");
    m.dos_print(checkpoint_file_name);
    m.dos_print(" and ");
    m.dos_print(checkpoint_new_file_name);
    m.dos_print(" must be files that can be written\r\n");
    end_run();
}

[[noreturn]] void cannot_write()
{
    machine().dos_print("Error writing checkpoint file\r\n");
    end_run();
}

// Puts the second file in the place of the first. A host rename replaces the
// old file at once; DOS renames onto no existing name, so there the old file is
// deleted first, and until the rename only the second file holds a record.
bool replace_checkpoint_file()
{
    MachineServices& m = machine();
    if (m.dos_rename(checkpoint_new_file_name, checkpoint_file_name) == 0)
        return true;
    int deleted = m.dos_delete(checkpoint_file_name);
    if (deleted != 0 && deleted != -dos_error_file_not_found)
        return false;
    return m.dos_rename(checkpoint_new_file_name, checkpoint_file_name) == 0;
}

}  // namespace

void write_checkpoint()
{
    MachineServices& m = machine();
    AnalysisState& s = state();
    s.checkpoint_count = static_cast<uint16_t>(s.checkpoint_count + 1);
    DosHandle h = m.dos_create(checkpoint_new_file_name);
    if (h < 0)
        cannot_create();
    bool written = m.dos_write(h, &s, sizeof s) == static_cast<int>(sizeof s);
    bool closed = m.dos_close(h);
    if (!written || !closed) {
        m.dos_delete(checkpoint_new_file_name);
        cannot_write();
    }
    if (!replace_checkpoint_file()) {
        m.dos_delete(checkpoint_new_file_name);
        cannot_create();
    }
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

void delete_checkpoint_files()
{
    MachineServices& m = machine();
    m.dos_delete(checkpoint_new_file_name);
    m.dos_delete(checkpoint_file_name);
}

}  // namespace pmconf
