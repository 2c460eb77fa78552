// Whether a checkpoint record holds what the analysis can have written: each
// field one of the values the analysis writes there, and the fields in the
// agreement that the phases of the sequence leave them in.
#pragma once

#include <stdint.h>

#include "analysis/probes.h"
#include "analysis/state.h"

namespace pmconf {

// The first rule that a record breaks, in the order checked.
enum class RecordCheck : uint8_t {
    readable,
    unknown_enable_method,  // an A20 code outside its table: the A20 routines' own refusal
    unknown_disable_method,
    reserved_not_zero,      // the record's and the entry's reserved bytes
    fixed_field_changed,    // comment capacity, VCPI note, zero IDTR, the entry's other flags
    not_tri_state,          // trial and safety bytes, touchdown_possible
    unknown_return_method,  // shutdown, switch and chosen method, switch and shutdown flags
    bad_comment,            // length, carriage return, nothing behind the line
    bad_time,               // a time of a method that did not work
    a20_search,             // trial bytes out of the search order, or a method they do not confirm
    return_trials,          // the order of the return-method trials
    safety_checks,          // the order of the safety checks
    phase_not_reached,      // results of a phase the resume point has not reached
    choice_disagrees,       // the entry's return method and flags against the choice
    other_processor,        // a trial or method that this processor never runs (checked last)
};

// processor: the one the record is read on; a checkpoint is read back only on
// the machine that wrote it.
RecordCheck check_record(const AnalysisState& record, ProcessorKind processor);

// Whether the comment buffer holds what the comment prompt leaves there (or
// nothing, without a prompt); only the buffer's own bytes are read.
bool comment_as_typed(const CommentLine& comment);

}  // namespace pmconf
