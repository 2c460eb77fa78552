// The checkpoint record's validation. The rules follow what the phases write:
// each search and trial marks a step 00h with a checkpoint before it and 01h once
// confirmed, in a fixed order, and each phase's checkpoint stands before its work.
#include "analysis/checkpoint_check.h"

#include <stddef.h>
#include <string.h>

#include "analysis/a20.h"
#include "analysis/timing.h"

namespace pmconf {

namespace {

bool all_are(const uint8_t* bytes, size_t n, uint8_t value)
{
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != value) return false;
    return true;
}

template <size_t N> bool untouched(const uint8_t (&bytes)[N]) { return all_are(bytes, N, not_tried); }

bool tri_state(uint8_t b) { return b == not_tried || b == unconfirmed || b == worked; }

bool reserved_zero(const AnalysisState& r)
{
    return all_are(r.reserved_21, sizeof r.reserved_21, 0) && all_are(r.reserved_80, sizeof r.reserved_80, 0) &&
           all_are(r.reserved_90, sizeof r.reserved_90, 0) && r.reserved_200 == 0 && r.entry.reserved_byte == 0 &&
           r.entry.reserved_word_1 == 0 && r.entry.reserved_word_2 == 0;
}

// Fields that keep their fresh value: the known-machine shortcut alone sets the
// other flags, and it ends the analysis without a checkpoint.
bool fixed_fields_fresh(const AnalysisState& r)
{
    AnalysisState fresh;
    fresh_state(fresh);
    return r.comment.capacity == fresh.comment.capacity &&
           memcmp(r.vcpi_note, fresh.vcpi_note, sizeof r.vcpi_note) == 0 &&
           all_are(r.zero_idtr, sizeof r.zero_idtr, 0) && r.entry.other_flags == 0;
}

bool all_tri_state(const AnalysisState& r)
{
    const uint8_t* trials[] = {&r.trial_code9, &r.trial_codeA, &r.trial_code9P, &r.trial_touchdown, &r.trial_386};
    for (const uint8_t* t : trials)
        if (!tri_state(*t)) return false;
    const uint8_t* groups[] = {r.enable_trials, r.disable_trials, r.safety_code9, r.safety_codeA, r.safety_code9P};
    const size_t sizes[] = {4, 4, 3, 3, 3};
    for (size_t g = 0; g < 5; ++g)
        for (size_t i = 0; i < sizes[g]; ++i)
            if (!tri_state(groups[g][i])) return false;
    return r.touchdown_possible == 0 || r.touchdown_possible == 1;
}

// The choice never takes Touchdown, and no safety check ever asks for the
// coprocessor to be saved.
bool return_methods_known(const AnalysisState& r)
{
    auto chosen_kind = [](uint8_t m) { return (m >= method_code9 && m <= method_386) || m == method_none; };
    bool switch_known = (r.switch_method >= method_code9 && r.switch_method <= method_touchdown) ||
                        r.switch_method == method_none;
    constexpr uint16_t kept_flags = keep_8259_masks | mask_all_lines;
    return chosen_kind(r.entry.shutdown_method) && chosen_kind(r.chosen_method) && switch_known &&
           (r.switch_flags & ~kept_flags) == 0 && (r.entry.shutdown_flags & ~kept_flags) == 0;
}

uint16_t time_of(const AnalysisState& r, uint8_t method)
{
    switch (method) {
    case method_code9: return r.time_code9;
    case method_codeA: return r.time_codeA;
    case method_code9P: return r.time_code9P;
    case method_386: return r.time_386;
    default: return r.time_touchdown;
    }
}

uint8_t trial_of(const AnalysisState& r, uint8_t method)
{
    switch (method) {
    case method_code9: return r.trial_code9;
    case method_codeA: return r.trial_codeA;
    case method_code9P: return r.trial_code9P;
    case method_386: return r.trial_386;
    default: return r.trial_touchdown;
    }
}

// A method is timed only when it worked.
bool times_possible(const AnalysisState& r)
{
    const uint8_t methods[] = {method_code9, method_codeA, method_code9P, method_386, method_touchdown};
    for (uint8_t m : methods)
        if (time_of(r, m) != 0 && trial_of(r, m) != worked) return false;
    return true;
}

// A search tries its methods one at a time in the search order: the trial bytes
// read 00h for each method that failed or hung, then at most one 01h, for the
// method found, then FFh for the methods not reached. The entry names the method
// found; the method in use is one that was tried.
bool search_shape(const uint8_t trials[4], uint8_t found, uint8_t in_use)
{
    bool ended = false;
    bool found_one = false;
    for (uint8_t m : a20_search_order) {
        uint8_t t = trials[m - 1];
        if (t == not_tried) {
            ended = true;
            continue;
        }
        if (ended || found_one) return false;
        found_one = t == worked;
    }
    auto tried = [&](uint8_t method, uint8_t wanted_trial) {
        if (method < 1 || method > 4) return false;  // the search never produces disable method 7
        return wanted_trial == worked ? trials[method - 1] == worked : trials[method - 1] != not_tried;
    };
    if (found == method_none ? found_one : !tried(found, worked)) return false;
    return in_use == method_none || tried(in_use, unconfirmed);
}

bool touchdown_done(const AnalysisState& r) { return r.touchdown_possible == 0 || r.trial_touchdown != not_tried; }

bool return_trials_done(const AnalysisState& r)
{
    return r.trial_code9 != not_tried && r.trial_codeA != not_tried && r.trial_code9P != not_tried && touchdown_done(r);
}

// The trials run in the order 386, Touchdown, code 9, code A, code 9P. The 386
// switch has no checkpoint before it and marks the three reset methods failed;
// code 9P is marked failed as soon as code 9 or code A worked, else tried last.
bool return_trials_shape(const AnalysisState& r)
{
    if (r.trial_386 == unconfirmed) return false;
    if (r.touchdown_possible == 0 && r.trial_touchdown != not_tried) return false;
    if (r.trial_386 == worked)
        return r.trial_code9 == unconfirmed && r.trial_codeA == unconfirmed && r.trial_code9P == unconfirmed;
    if (r.trial_code9 != not_tried && !touchdown_done(r)) return false;
    if (r.trial_codeA != not_tried && r.trial_code9 == not_tried) return false;
    if ((r.trial_code9 == worked || r.trial_codeA == worked) && r.trial_code9P != unconfirmed) return false;
    return r.trial_code9P == not_tried || r.trial_code9 == worked || r.trial_codeA != not_tried;
}

// The trials are chosen by the processor: an 8086 or 8088 is refused before
// any; an 80386 or later has the 386 switch first, which marks the three reset
// methods failed, then Touchdown; an 80286 never tries the 386 switch.
bool trials_fit_processor(const AnalysisState& r, ProcessorKind processor)
{
    const bool reset_methods_untried = r.trial_code9 == not_tried && r.trial_codeA == not_tried &&
                                       r.trial_code9P == not_tried;
    switch (processor) {
    case ProcessorKind::cpu8086:
        return reset_methods_untried && r.trial_touchdown == not_tried && r.trial_386 == not_tried &&
               r.switch_method == method_none;
    case ProcessorKind::cpu80286: return r.trial_386 == not_tried && r.switch_method != method_386;
    case ProcessorKind::cpu80386:
        if (r.switch_method >= method_code9 && r.switch_method <= method_code9P) return false;
        return r.trial_386 == worked || (reset_methods_untried && r.trial_touchdown == not_tried);
    }
    return false;
}

// One method's three safety bytes (save 8259, disable 8259, coprocessor): the
// disable check first (01h while it runs), then the save check (01h while it
// runs, skipped when the disable check said yes), then the coprocessor answer,
// always no, which completes them.
bool safety_triple_shape(const uint8_t b[3])
{
    uint8_t save = b[safety_save_8259], disable = b[safety_disable_8259], npx = b[safety_npx];
    if (npx == worked) return false;
    if (npx == unconfirmed) return save != not_tried && disable != not_tried;
    if (save == not_tried) return disable == not_tried || disable == worked;
    return disable != not_tried;
}

bool safety_complete(const uint8_t b[3]) { return b[safety_npx] == unconfirmed; }

// The checks run for each method that worked, in the order code 9, code A, code
// 9P, each to its end before the next begins; a method that did not work has none.
bool safety_shape(const AnalysisState& r)
{
    const uint8_t* bytes[] = {r.safety_code9, r.safety_codeA, r.safety_code9P};
    const uint8_t trials[] = {r.trial_code9, r.trial_codeA, r.trial_code9P};
    bool earlier_open = false;
    for (int i = 0; i < 3; ++i) {
        bool none = all_are(bytes[i], 3, not_tried);
        if (trials[i] != worked) {
            if (!none) return false;
            continue;
        }
        if (!safety_triple_shape(bytes[i]) || (earlier_open && !none)) return false;
        earlier_open = !safety_complete(bytes[i]);
    }
    return true;
}

bool safety_done(const AnalysisState& r)
{
    const uint8_t* bytes[] = {r.safety_code9, r.safety_codeA, r.safety_code9P};
    const uint8_t trials[] = {r.trial_code9, r.trial_codeA, r.trial_code9P};
    for (int i = 0; i < 3; ++i)
        if (trials[i] == worked && !safety_complete(bytes[i])) return false;
    return true;
}

bool no_times(const AnalysisState& r)
{
    return r.time_code9 == 0 && r.time_codeA == 0 && r.time_code9P == 0 && r.time_touchdown == 0 && r.time_386 == 0 &&
           r.chosen_time == 0;
}

// What each phase's checkpoint stands behind: the results of the phases before
// it, and nothing of the phases after it.
bool phase_shape(const AnalysisState& r)
{
    const uint16_t p = r.resume_point;
    const MachineEntry& e = r.entry;
    if (p > phase_verdict) return false;
    if (p == 0 && (e.a20_enable_method != method_none || !untouched(r.enable_trials) ||
                   r.enable_method != method_none || r.touchdown_possible != 0))
        return false;
    if (p <= phase_enable_a20 &&
        (e.a20_disable_method != method_none || !untouched(r.disable_trials) || r.disable_method != method_none))
        return false;
    if (p <= phase_disable_a20 && (r.trial_code9 != not_tried || r.trial_codeA != not_tried ||
                                   r.trial_code9P != not_tried || r.trial_touchdown != not_tried ||
                                   r.trial_386 != not_tried || r.switch_method != method_none || r.switch_flags != 0))
        return false;
    if (p <= phase_trials && !(untouched(r.safety_code9) && untouched(r.safety_codeA) && untouched(r.safety_code9P)))
        return false;
    if (p < phase_verdict &&
        (e.shutdown_method != method_none || r.chosen_method != method_none || !no_times(r) || e.shutdown_flags != 0))
        return false;
    if (p == phase_enable_a20 && e.a20_enable_method != method_none) return false;
    if (p >= phase_disable_a20 && (e.a20_enable_method == method_none || r.enable_method != e.a20_enable_method))
        return false;
    if (p == phase_disable_a20 && e.a20_disable_method != method_none) return false;
    if (p >= phase_trials && (e.a20_disable_method == method_none || r.disable_method != e.a20_disable_method))
        return false;
    if ((p == phase_safety || p == phase_timing) && !return_trials_done(r)) return false;
    return p != phase_timing || safety_done(r);
}

// The entry's return method is the chosen one, which worked and was timed, and
// its flags are those that the chosen method's safety checks ask for.
bool choice_agrees(const AnalysisState& r)
{
    const MachineEntry& e = r.entry;
    const uint8_t chosen = r.chosen_method;
    if (e.shutdown_method != chosen) return false;
    // No choice yet leaves the chosen time 0; a choice that took no method, FFFFh.
    if (chosen == method_none) return e.shutdown_flags == 0 && (r.chosen_time == 0 || r.chosen_time == 0xFFFF);
    if (trial_of(r, chosen) != worked || r.chosen_time != time_of(r, chosen) || !return_trials_done(r) ||
        !safety_done(r))
        return false;
    const uint8_t* safety = chosen == method_code9    ? r.safety_code9
                            : chosen == method_codeA  ? r.safety_codeA
                            : chosen == method_code9P ? r.safety_code9P
                                                      : nullptr;
    return e.shutdown_flags == (safety ? safety_flags(safety) : 0);
}

}  // namespace

// DOS line input stores the characters typed and a carriage return; the buffer
// was all zero before, and stays so without a comment prompt.
bool comment_as_typed(const CommentLine& c)
{
    const size_t size = sizeof c.db_comment;
    if (c.length >= size) return false;
    bool typed = c.db_comment[c.length] == '\r';
    if (!typed && !(c.length == 0 && c.db_comment[0] == '\0')) return false;
    const uint8_t* behind = reinterpret_cast<const uint8_t*>(c.db_comment) + c.length + 1;
    return all_are(behind, size - c.length - 1, 0);
}

// The known-machine shortcut takes the verdict's checkpoint right after the
// first write: its record is that one, the resume point at the verdict and the
// entry the known machine's.
bool known_machine_verdict(const AnalysisState& r, ProcessorKind processor)
{
    if (r.resume_point != phase_verdict || !is_known_machine_entry(r.entry, processor)) return false;
    AnalysisState first = r;
    first.resume_point = 0;
    MachineEntry& e = first.entry;
    e.a20_enable_method = e.a20_disable_method = e.shutdown_method = method_none;
    e.other_flags = 0;
    return check_record(first, processor) == RecordCheck::readable;
}

RecordCheck check_record(const AnalysisState& r, ProcessorKind processor)
{
    if (known_machine_verdict(r, processor)) return RecordCheck::readable;
    if (!is_enable_method(r.entry.a20_enable_method) || !is_enable_method(r.enable_method))
        return RecordCheck::unknown_enable_method;
    if (!is_disable_method(r.entry.a20_disable_method) || !is_disable_method(r.disable_method))
        return RecordCheck::unknown_disable_method;
    if (!reserved_zero(r)) return RecordCheck::reserved_not_zero;
    if (!fixed_fields_fresh(r)) return RecordCheck::fixed_field_changed;
    if (!all_tri_state(r)) return RecordCheck::not_tri_state;
    if (!return_methods_known(r)) return RecordCheck::unknown_return_method;
    if (!comment_as_typed(r.comment)) return RecordCheck::bad_comment;
    if (!times_possible(r)) return RecordCheck::bad_time;
    if (!search_shape(r.enable_trials, r.entry.a20_enable_method, r.enable_method) ||
        !search_shape(r.disable_trials, r.entry.a20_disable_method, r.disable_method))
        return RecordCheck::a20_search;
    if (!return_trials_shape(r)) return RecordCheck::return_trials;
    if (!safety_shape(r)) return RecordCheck::safety_checks;
    if (!phase_shape(r)) return RecordCheck::phase_not_reached;
    if (!choice_agrees(r)) return RecordCheck::choice_disagrees;
    if (!trials_fit_processor(r, processor)) return RecordCheck::other_processor;
    return RecordCheck::readable;
}

}  // namespace pmconf
