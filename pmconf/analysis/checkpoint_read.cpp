// Reading the checkpoint file: the record validated, and taken up from the
// second file when a replace stopped half-way.
#include "checkpoint_file.h"

#include "a20.h"
#include "checkpoint_check.h"
#include "machine_services.h"
#include "state.h"

namespace pmconf {

namespace {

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
    m.dos_exit(1);
    __builtin_unreachable();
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
    if (open_error != dos_error_file_not_found)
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

}  // namespace pmconf
