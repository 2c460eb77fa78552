// The checkpoint file: the state record on disk. Every write fills a second file
// beside it and then puts that file in its place, so that a crash at any moment
// leaves either the previous complete record or the new one.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"
#include "analysis/probes.h"

namespace pmconf {

class AnalysisRun;

// The record's file in the current directory, and the second file that each
// write fills first. Both are pmconf's own. (Each file that uses a name has its
// own copy of the text: the DOS link misplaces an inline variable that two
// files share.)
constexpr char checkpoint_file_name[] = "__CFGCK.DAT";
constexpr char checkpoint_new_file_name[] = "__CFGCK.NEW";

// Loads a kept record into the run's state(); true when one was loaded. A file that is
// shorter or longer than the record, or holds a record the analysis cannot have
// written on this processor, ends the program with return code 1 (an A20 method
// code outside its table with that method's own message). When only the second
// file is there, a replace stopped half-way: its record is put in place and
// loaded.
bool read_checkpoint(AnalysisRun& run, ProcessorKind processor);

// Adds 1 to checkpoint_count and writes the record; a failure ends the program
// with return code 1.
void write_checkpoint(AnalysisRun& run);

// Sets resume_point to the phase, then write_checkpoint; refused (with its
// message) while the analysis stack holds anything.
void take_phase_checkpoint(AnalysisRun& run, uint16_t phase);

// Deletes both files, the second one first: no crash in between leaves it alone,
// where read_checkpoint would take it up.
void delete_checkpoint_files(DosFileServices& files);

}  // namespace pmconf
