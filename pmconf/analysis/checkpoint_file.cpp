// Reading, validating and crash-safe writing of the checkpoint file.
#include "checkpoint_file.h"

#include "checkpoint_check.h"
#include "machine_services.h"
#include "a20.h"
#include "state.h"

namespace pmconf {

namespace {

constexpr int dos_file_not_found = 2;

[[noreturn]] void end_run()
{
    machine().dos_exit(1);
    __builtin_unreachable();
}

// A kept file that no run can continue from: the specified message, and how to
// start afresh.
[[noreturn]] void unreadable()
{
    MachineServices& m = machine();
    m.dos_print("Error reading checkpoint file\r\n");
    m.dos_print("Delete ");
    m.dos_print(checkpoint_file_name);
    m.dos_print(" and ");
    m.dos_print(checkpoint_new_file_name);
    m.dos_print(" to start the analysis afresh\r\n");
    end_run();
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

enum class Loaded : uint8_t { not_opened, short_file, record };

// Reads the first record's worth of a file into state(). open_error: the DOS
// error when the file could not be opened.
Loaded load(const char* name, int& open_error)
{
    MachineServices& m = machine();
    DosHandle h = m.dos_open_read(name);
    if (h < 0) {
        open_error = -h;
        return Loaded::not_opened;
    }
    AnalysisState& s = state();
    int n = m.dos_read(h, &s, sizeof s);
    m.dos_close(h);
    return n == static_cast<int>(sizeof s) ? Loaded::record : Loaded::short_file;
}

// A loaded record is used only when the analysis can have written it.
void accept_loaded_record()
{
    switch (check_record(state())) {
    case RecordCheck::readable:
        return;
    case RecordCheck::unknown_enable_method:
        unknown_enable_method();
    case RecordCheck::unknown_disable_method:
        unknown_disable_method();
    default:
        unreadable();
    }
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
    if (deleted != 0 && deleted != -dos_file_not_found)
        return false;
    return m.dos_rename(checkpoint_new_file_name, checkpoint_file_name) == 0;
}

}  // namespace

bool read_checkpoint()
{
    int open_error = 0;
    switch (load(checkpoint_file_name, open_error)) {
    case Loaded::record:
        accept_loaded_record();
        return true;
    case Loaded::short_file:
        unreadable();
    case Loaded::not_opened:
        break;
    }
    // Anything there but a file DOS can open (a folder, say) is no record, and
    // the first write reports it. Only a file that is not there at all may have
    // been deleted by a replace that stopped before its rename.
    if (open_error != dos_file_not_found)
        return false;
    switch (load(checkpoint_new_file_name, open_error)) {
    case Loaded::record:
        accept_loaded_record();
        if (machine().dos_rename(checkpoint_new_file_name, checkpoint_file_name) != 0)
            unreadable();
        return true;
    case Loaded::short_file:
        // The very first write stopped before its record was complete.
        reset_state();
        return false;
    case Loaded::not_opened:
        break;
    }
    return false;
}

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
