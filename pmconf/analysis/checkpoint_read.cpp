// Reading the checkpoint file: the record validated, and taken up from the
// second file when a replace stopped half-way.
#include "analysis/checkpoint_file.h"

#include "analysis/a20.h"
#include "analysis/checkpoint_check.h"
#include "analysis/run_context.h"

namespace pmconf {

namespace {

// A kept file that no run can continue from: the specified message, and how to
// start afresh.
[[noreturn]] void unreadable(DosConsoleServices& m)
{
    m.dos_print("Error reading checkpoint file\r\n");
    m.dos_print("Delete ");
    m.dos_print(checkpoint_file_name);
    m.dos_print(" and ");
    m.dos_print(checkpoint_new_file_name);
    m.dos_print(" to start the analysis afresh\r\n");
    m.dos_exit(1);
    __builtin_unreachable();
}

enum class Loaded : uint8_t { not_opened, short_file, record, long_file };

// Reads the first record's worth of a file into state(), and looks for a byte
// behind it: every write is the record alone. open_error: the DOS error when
// the file could not be opened.
Loaded load(AnalysisRun& run, const char* name, int& open_error)
{
    DosFileServices& m = run.files();
    DosHandle h = m.dos_open_read(name);
    if (h < 0) {
        open_error = -h;
        return Loaded::not_opened;
    }
    AnalysisState& s = run.state();
    int n = m.dos_read(h, &s, sizeof s);
    uint8_t behind;
    bool longer = n == static_cast<int>(sizeof s) && m.dos_read(h, &behind, 1) != 0;
    m.dos_close(h);
    if (longer) return Loaded::long_file;
    return n == static_cast<int>(sizeof s) ? Loaded::record : Loaded::short_file;
}

// A loaded record is used only when the analysis can have written it on this
// processor. Another machine's record is discarded whole after the read, so it
// is held against no processor.
void accept_loaded_record(AnalysisRun& run, ProcessorKind processor)
{
    const AnalysisState& s = run.state();
    switch (check_record(s, processor)) {
    case RecordCheck::readable: return;
    case RecordCheck::other_processor:
        if (s.entry.rom_checksum != run.bios_checksum()) return;
        unreadable(run.console());
    case RecordCheck::unknown_enable_method: unknown_enable_method(run.console());
    case RecordCheck::unknown_disable_method: unknown_disable_method(run.console());
    default: unreadable(run.console());
    }
}

}  // namespace

bool read_checkpoint(AnalysisRun& run, ProcessorKind processor)
{
    int open_error = 0;
    switch (load(run, checkpoint_file_name, open_error)) {
    case Loaded::record: accept_loaded_record(run, processor); return true;
    case Loaded::short_file:
    case Loaded::long_file: unreadable(run.console());
    case Loaded::not_opened: break;
    }
    // Anything there but a file DOS can open (a folder, say) is no record, and
    // the first write reports it. Only a file that is not there at all may have
    // been deleted by a replace that stopped before its rename.
    if (open_error != dos_error_file_not_found) return false;
    switch (load(run, checkpoint_new_file_name, open_error)) {
    case Loaded::record:
        accept_loaded_record(run, processor);
        if (run.files().dos_rename(checkpoint_new_file_name, checkpoint_file_name) != 0) unreadable(run.console());
        return true;
    case Loaded::short_file:
        // The very first write stopped before its record was complete.
        fresh_state(run.state());
        return false;
    case Loaded::long_file: unreadable(run.console());
    case Loaded::not_opened: break;
    }
    return false;
}

}  // namespace pmconf
