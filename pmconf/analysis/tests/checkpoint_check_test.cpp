// The checkpoint record's validation: records as the analysis leaves them at
// several phases are readable, and each corruption of a field class or
// contradiction between fields is caught by the rule meant for it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "analysis/checkpoint_check.h"
#include "analysis/state.h"

namespace {

using pmconf::AnalysisState;
using pmconf::ProcessorKind;
using pmconf::RecordCheck;

// Builds checkpoint records in memory as they stand at several points of an analysis and checks
// which rule check_record names for them. The builders start from fresh and add what the later
// phases would have filled in, some on top of another builder's record. The table of corruptions
// names a builder, an edit and the expected rule, and written_on supplies the processor for it.
// Further tests read seed files, place a comment buffer against a protected page, and judge the
// same records on different processors. In the trial and safety bytes FFh means not tried, 00h
// unconfirmed and 01h worked.
constexpr uint8_t FF = 0xFF;

// Sets what the records have in common: a checksum, the number of checkpoints written and the
// phase to resume at. The trial bytes stay at the fresh state's FFh, so a builder sets just the
// trials that have begun.
AnalysisState fresh(uint16_t count, uint16_t resume)
{
    AnalysisState s;
    pmconf::fresh_state(s);
    s.entry.rom_checksum = 0x0BADF00D;
    s.checkpoint_count = count;
    s.resume_point = resume;
    return s;
}

// The length leaves out the carriage return, which stands right behind the text: "before" gives
// length 6 and '\r' at index 6. The comment rule checks for that byte at that place.
void type_comment(AnalysisState& s, const char* text)
{
    s.comment.length = static_cast<uint8_t>(std::strlen(text));
    std::memcpy(s.comment.db_comment, text, s.comment.length);
    s.comment.db_comment[s.comment.length] = '\r';
}

// The trial arrays are indexed by method code minus one, so method 2 has its result at index 1.
// The entry, the method in use and the trial byte are set together, because the a20_search rule
// refuses a record where they disagree.
void found_a20_methods(AnalysisState& s)
{
    s.entry.a20_enable_method = s.enable_method = 2;
    s.enable_trials[1] = pmconf::worked;
    s.entry.a20_disable_method = s.disable_method = 2;
    s.disable_trials[1] = pmconf::worked;
}

// Resume point 0 comes before the searches, so no found method or trial result may stand in this
// record.
AnalysisState first_write() { return fresh(1, 0); }

// The enable search of a rerun after method 2 hung: method 1 under way.
AnalysisState enable_search()
{
    // The search tries method 2 before method 1, so both bytes are 00h while those of methods 3
    // and 4 are still FFh. The method in use must be one with a begun trial: 2 passes here, and a
    // case below changes it to 4, which is refused.
    AnalysisState s = fresh(3, pmconf::phase_enable_a20);
    type_comment(s, "before");
    s.enable_method = 2;
    s.enable_trials[1] = pmconf::unconfirmed;
    s.enable_trials[0] = pmconf::unconfirmed;
    return s;
}

// An 80286 AT in its code-9 trial.
AnalysisState code9_trial()
{
    // Both A20 methods are already found, since the trials come after the two searches. The 00h in
    // trial_code9 marks a trial that was begun and has no answer yet.
    AnalysisState s = fresh(7, pmconf::phase_trials);
    found_a20_methods(s);
    s.switch_method = pmconf::method_code9;
    s.switch_flags = 0x0006;
    s.trial_code9 = pmconf::unconfirmed;
    return s;
}

// The same AT in the disable check of code A, code 9 checked.
AnalysisState safety_check()
{
    AnalysisState s = fresh(14, pmconf::phase_safety);
    found_a20_methods(s);
    // The trials have ended: codes 9 and A worked and 9P was tried without success, so just the
    // first two have safety bytes. A safety byte for 9P would break the safety_checks rule.
    s.trial_code9 = s.trial_codeA = pmconf::worked;
    s.trial_code9P = pmconf::unconfirmed;
    s.switch_method = pmconf::method_codeA;
    // Code 9 has its three answers before code A starts; setting one of them back to FFh is a case
    // of its own below. Code A has one answer so far, and its two FFh bytes keep the timing phase
    // out of reach.
    const uint8_t done[3] = {0, 0, 0}, running[3] = {FF, 1, FF};
    std::memcpy(s.safety_code9, done, 3);
    std::memcpy(s.safety_codeA, running, 3);
    return s;
}

// The AT's verdict: code A chosen, the faster of the two, with the flags its
// checks asked for.
AnalysisState at286_verdict()
{
    AnalysisState s = safety_check();
    s.checkpoint_count = 17;
    s.resume_point = pmconf::phase_verdict;
    // Code A's open answers are filled in, as no FFh may be left in a working method's checks once
    // the timing phase is reached. The two 1s go with the flags 0006h set below; flags of 0004h
    // are refused as not asked for.
    const uint8_t ticks_through[3] = {1, 1, 0};
    std::memcpy(s.safety_codeA, ticks_through, 3);
    // Code 9 takes 4 and code A takes 3, so code A is chosen and chosen_time must be 3. A case
    // below sets it to 4, code 9's time, and gets choice_disagrees.
    s.time_code9 = 4;
    s.time_codeA = 3;
    s.switch_flags = 0x0006;
    // The choice and the entry must name the same method, so both are set at once; a case that
    // changes one of them alone is refused.
    s.chosen_method = s.entry.shutdown_method = pmconf::method_codeA;
    s.chosen_time = 3;
    s.entry.shutdown_flags = 0x0006;
    return s;
}

// An 80386 with Touchdown: the 386 switch chosen.
AnalysisState td386_verdict()
{
    AnalysisState s = fresh(11, pmconf::phase_verdict);
    found_a20_methods(s);
    s.touchdown_possible = 1;
    s.trial_386 = s.trial_touchdown = pmconf::worked;
    // The three 80286 trials stay at unconfirmed beside the 386 switch that worked. Setting
    // trial_code9 to worked here breaks the return_trials rule.
    s.trial_code9 = s.trial_codeA = s.trial_code9P = pmconf::unconfirmed;
    // The method in use may differ from the chosen one: Touchdown is the last one used, while the
    // 386 switch goes into the entry. Touchdown in the entry is refused as an unknown return
    // method.
    s.switch_method = pmconf::method_touchdown;
    s.time_touchdown = 5;
    s.chosen_method = s.entry.shutdown_method = pmconf::method_386;
    return s;
}

// The phase-3 checkpoint, before any trial.
AnalysisState trials_begin()
{
    // No return trial has begun, so nothing here ties the record to a processor; the processor
    // test below finds it readable on an 80386 and on an 8086.
    AnalysisState s = fresh(4, pmconf::phase_trials);
    found_a20_methods(s);
    return s;
}

// An 80286 AT at its third restart: codes 9, A and 9P each hung.
AnalysisState cold_restart()
{
    // Three trials were begun in the order 9, A, 9P and none was confirmed. The method and flags
    // in use are still those of the last, 9P.
    AnalysisState s = fresh(9, pmconf::phase_trials);
    found_a20_methods(s);
    s.trial_code9 = s.trial_codeA = s.trial_code9P = pmconf::unconfirmed;
    s.switch_method = pmconf::method_code9P;
    s.switch_flags = 0x0006;
    return s;
}

// The known-machine shortcut's verdict on a PS/2 with an 80286: the first
// write's record with the verdict's resume point and the known settings.
AnalysisState known_verdict()
{
    // The methods come from a table and not from a search, so they stand in the entry alone:
    // unlike found_a20_methods, this sets no method in use and no trial byte. A single trial
    // result added to this record makes it unreadable.
    AnalysisState s = fresh(2, pmconf::phase_verdict);
    s.entry.a20_enable_method = s.entry.a20_disable_method = 3;
    s.entry.shutdown_method = pmconf::method_codeA;
    return s;
}

// The machine each record was written on.
ProcessorKind written_on(AnalysisState (*base)())
{
    // The builder's address tells the processor, so any new builder for an 80386 record must be
    // added here; otherwise its record is read as an 80286's and refused.
    return base == td386_verdict ? ProcessorKind::cpu80386 : ProcessorKind::cpu80286;
}

// The table holds the builders themselves, not finished records, because written_on needs the
// function to pick the processor. trials_begin is not in it; the processor test reads that one.
const struct Base {
    const char* name;
    AnalysisState (*make)();
} bases[] = {
    {"first write", first_write},   {"enable search", enable_search}, {"code 9 trial", code9_trial},
    {"safety check", safety_check}, {"286 verdict", at286_verdict},   {"386 verdict", td386_verdict},
    {"cold restart", cold_restart}, {"known machine", known_verdict},
};

TEST(RecordCheck, RecordsAsTheAnalysisLeavesThemAreReadable)
{
    for (const Base& b : bases)
        EXPECT_EQ(pmconf::check_record(b.make(), written_on(b.make)), RecordCheck::readable) << b.name;
}

// The fuzz target's seeds are records of real runs (and two files too short to
// be one): each whole one must stay readable, or the fuzzing starts from nothing.
TEST(RecordCheck, TheFuzzSeedsAreReadableRecords)
{
    int records = 0;
    for (const auto& seed : std::filesystem::directory_iterator(CHECKPOINT_SEEDS)) {
        std::ifstream in(seed.path(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        // The short seeds are passed over on purpose and do not count as records. A file longer
        // than a record would be judged by its leading bytes.
        if (bytes.size() < sizeof(AnalysisState)) continue;
        ++records;
        AnalysisState s;
        std::memcpy(&s, bytes.data(), sizeof s);
        // The seeds were written on the 80286 AT and the Touchdown 80386.
        const ProcessorKind cpu = s.trial_386 == pmconf::worked ? ProcessorKind::cpu80386 : ProcessorKind::cpu80286;
        EXPECT_EQ(pmconf::check_record(s, cpu), RecordCheck::readable) << seed.path();
    }
    // Without this count, a directory holding nothing but short files would pass with no record
    // checked.
    EXPECT_GT(records, 0);
}

// One corruption: base makes a new record, change edits it in place, and expected is the rule that
// must catch it. The name also becomes the test's name, so it must be unique and consist of
// letters, digits and underscores.
struct Case {
    const char* name;
    AnalysisState (*base)();
    std::function<void(AnalysisState&)> change;
    RecordCheck expected;
};

class CorruptRecord : public testing::TestWithParam<Case> {};

// The record is read on the processor its base was written on, so a refusal comes from the edit
// and not from a wrong machine.
TEST_P(CorruptRecord, IsCaughtByItsRule)
{
    AnalysisState s = GetParam().base();
    GetParam().change(s);
    EXPECT_EQ(pmconf::check_record(s, written_on(GetParam().base)), GetParam().expected);
}

using R = RecordCheck;
// check_record gives a single rule for a record, so an edit must not break another rule that would
// be named first. Fields that have to agree are therefore changed together: flipping the enable
// method to 3 sets both the entry and the method in use, and what gives it away is the trial byte
// of method 2, which still says worked.
const Case cases[] = {
    // Method codes outside the A20 tables keep the A20 routines' own refusal.
    {"enable_method_09h_in_the_entry", at286_verdict, [](AnalysisState& s) { s.entry.a20_enable_method = 9; },
     R::unknown_enable_method},
    {"enable_method_00h_in_use", enable_search, [](AnalysisState& s) { s.enable_method = 0; },
     R::unknown_enable_method},
    {"disable_method_05h_in_use", at286_verdict, [](AnalysisState& s) { s.disable_method = 5; },
     R::unknown_disable_method},
    // Reserved and fixed fields.
    {"reserved_byte_at_21", at286_verdict, [](AnalysisState& s) { s.reserved_21[0] = 0x40; }, R::reserved_not_zero},
    {"reserved_byte_at_200", first_write, [](AnalysisState& s) { s.reserved_200 = 0x80; }, R::reserved_not_zero},
    {"entry_reserved_word", at286_verdict, [](AnalysisState& s) { s.entry.reserved_word_2 = 1; }, R::reserved_not_zero},
    {"comment_capacity", at286_verdict, [](AnalysisState& s) { s.comment.capacity = 80; }, R::fixed_field_changed},
    {"vcpi_note", at286_verdict, [](AnalysisState& s) { s.vcpi_note[2] = 'v'; }, R::fixed_field_changed},
    {"zero_idtr_limit", code9_trial, [](AnalysisState& s) { s.zero_idtr[0] = 0xFF; }, R::fixed_field_changed},
    {"entry_other_flags", at286_verdict, [](AnalysisState& s) { s.entry.other_flags = 0x0008; },
     R::fixed_field_changed},
    // Trial and safety bytes hold FFh, 00h or 01h.
    {"trial_byte_02h", code9_trial, [](AnalysisState& s) { s.trial_code9 = 2; }, R::not_tri_state},
    {"enable_trial_80h", enable_search, [](AnalysisState& s) { s.enable_trials[3] = 0x7F; }, R::not_tri_state},
    {"safety_byte_03h", safety_check, [](AnalysisState& s) { s.safety_code9[1] = 3; }, R::not_tri_state},
    {"touchdown_possible_2", td386_verdict, [](AnalysisState& s) { s.touchdown_possible = 2; }, R::not_tri_state},
    // Return methods and flags.
    {"return_method_06h", at286_verdict, [](AnalysisState& s) { s.switch_method = 6; }, R::unknown_return_method},
    {"touchdown_in_the_entry", td386_verdict, [](AnalysisState& s) { s.entry.shutdown_method = s.chosen_method = 5; },
     R::unknown_return_method},
    {"coprocessor_flag", at286_verdict, [](AnalysisState& s) { s.entry.shutdown_flags |= 0x0008; },
     R::unknown_return_method},
    // The comment.
    {"comment_length_81", at286_verdict, [](AnalysisState& s) { s.comment.length = 81; }, R::bad_comment},
    {"bytes_behind_the_comment", at286_verdict, [](AnalysisState& s) { s.comment.db_comment[40] = 'x'; },
     R::bad_comment},
    {"comment_without_its_carriage_return", at286_verdict, [](AnalysisState& s) { s.comment.length = 2; },
     R::bad_comment},
    // Times.
    {"time_of_a_method_that_failed", at286_verdict, [](AnalysisState& s) { s.time_code9P = 3; }, R::bad_time},
    // The A20 searches.
    {"enable_method_02h_flipped_to_03h", at286_verdict,
     [](AnalysisState& s) { s.entry.a20_enable_method = s.enable_method = 3; }, R::a20_search},
    {"disable_method_7_never_searched", at286_verdict,
     [](AnalysisState& s) { s.entry.a20_disable_method = s.disable_method = 7; }, R::a20_search},
    {"enable_trial_worked_without_a_method", enable_search, [](AnalysisState& s) { s.enable_trials[0] = 1; },
     R::a20_search},
    {"enable_method_tried_out_of_order", enable_search,
     [](AnalysisState& s) {
         // The base has methods 2 and 1 begun. After the edit the bytes read FF, 00, 00, FF:
         // method 3 was begun while method 1, which comes before it, was not.
         s.enable_trials[0] = FF;
         s.enable_trials[2] = 0;
     },
     R::a20_search},
    {"two_disable_methods_found", at286_verdict, [](AnalysisState& s) { s.disable_trials[0] = 1; }, R::a20_search},
    {"method_in_use_never_tried", enable_search, [](AnalysisState& s) { s.enable_method = 4; }, R::a20_search},
    // The return-method trials.
    {"trial_386_unconfirmed", td386_verdict, [](AnalysisState& s) { s.trial_386 = 0; }, R::return_trials},
    {"code_A_tried_before_code_9", code9_trial,
     [](AnalysisState& s) {
         // Code A now has a begun trial while code 9 is back to untried, which the order 9, then A
         // cannot produce.
         s.trial_codeA = 0;
         s.trial_code9 = FF;
     },
     R::return_trials},
    {"code_9P_untried_after_code_9_worked", at286_verdict, [](AnalysisState& s) { s.trial_code9P = FF; },
     R::return_trials},
    {"touchdown_tried_where_impossible", code9_trial, [](AnalysisState& s) { s.trial_touchdown = 0; },
     R::return_trials},
    {"code_9_worked_on_the_386_switch", td386_verdict, [](AnalysisState& s) { s.trial_code9 = 1; }, R::return_trials},
    // The safety checks.
    {"safety_of_a_method_that_failed", at286_verdict, [](AnalysisState& s) { s.safety_code9P[1] = 0; },
     R::safety_checks},
    {"coprocessor_save_answered_yes", at286_verdict, [](AnalysisState& s) { s.safety_code9[2] = 1; }, R::safety_checks},
    {"code_A_checked_before_code_9_ended", safety_check, [](AnalysisState& s) { s.safety_code9[2] = FF; },
     R::safety_checks},
    // Phases the sequence has not reached.
    {"resume_point_7", at286_verdict, [](AnalysisState& s) { s.resume_point = 7; }, R::phase_not_reached},
    {"verdict_without_a_disable_method", td386_verdict,
     [](AnalysisState& s) {
         // The disable method is taken out of the entry, the method in use and the trial byte, so
         // the A20 fields still agree with each other. What remains wrong is a verdict reached
         // without a disable method.
         s.entry.a20_disable_method = s.disable_method = FF;
         s.disable_trials[1] = FF;
     },
     R::phase_not_reached},
    {"trial_result_in_the_enable_search", enable_search, [](AnalysisState& s) { s.trial_code9 = 0; },
     R::phase_not_reached},
    {"safety_phase_before_the_trials_ended", code9_trial,
     [](AnalysisState& s) { s.resume_point = pmconf::phase_safety; }, R::phase_not_reached},
    {"timing_phase_with_a_check_open", safety_check, [](AnalysisState& s) { s.resume_point = pmconf::phase_timing; },
     R::phase_not_reached},
    {"choice_before_the_verdict", at286_verdict, [](AnalysisState& s) { s.resume_point = pmconf::phase_timing; },
     R::phase_not_reached},
    {"first_write_with_a_found_method", first_write,
     [](AnalysisState& s) {
         // Method 2 and its trial byte at index 1 agree, as after a real search; the fault is that
         // resume point 0 lies before that search.
         s.entry.a20_enable_method = s.enable_method = 2;
         s.enable_trials[1] = 1;
     },
     R::phase_not_reached},
    // The entry against the choice.
    {"return_method_other_than_the_chosen", at286_verdict, [](AnalysisState& s) { s.entry.shutdown_method = 1; },
     R::choice_disagrees},
    {"flags_the_checks_did_not_ask_for", at286_verdict, [](AnalysisState& s) { s.entry.shutdown_flags = 0x0004; },
     R::choice_disagrees},
    {"chosen_time_not_the_methods", at286_verdict, [](AnalysisState& s) { s.chosen_time = 4; }, R::choice_disagrees},
    // The known-machine shortcut's verdict.
    {"known_verdict_with_other_settings", known_verdict, [](AnalysisState& s) { s.entry.a20_disable_method = 2; },
     R::a20_search},
    {"known_verdict_with_a_trial", known_verdict, [](AnalysisState& s) { s.trial_code9 = 0; }, R::a20_search},
    {"known_verdict_with_flags", known_verdict, [](AnalysisState& s) { s.entry.shutdown_flags = 0x0002; },
     R::a20_search},
    {"no_choice_with_a_time", at286_verdict,
     [](AnalysisState& s) {
         // FFh means no method chosen, and the flags are cleared to go with it. The base's
         // chosen_time of 3 is left standing, and that is the contradiction.
         s.entry.shutdown_method = s.chosen_method = FF;
         s.entry.shutdown_flags = 0;
     },
     R::choice_disagrees},
};

// Turns each table row into a test of its own, so a failure shows the name of the corruption.
INSTANTIATE_TEST_SUITE_P(Fields, CorruptRecord, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The comment buffer read where nothing follows it: a page that may not be read
// lies right behind its last byte, so a look one byte too far ends the test.
TEST(RecordCheck, TheCommentIsJudgedByItsOwnBytesAlone)
{
    // Two pages are mapped and the second is made unreadable. The structure is placed so that it
    // ends exactly where the first page ends.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* area = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(area) + page, page, PROT_NONE), 0);
    auto* line = reinterpret_cast<pmconf::CommentLine*>(static_cast<char*>(area) + page - sizeof(pmconf::CommentLine));
    // For length n the carriage return is looked for at index n, so the longest comment, 80
    // characters, has it at index 80. Length 0 passes with or without one, since a user who was
    // never asked typed nothing.
    const struct {
        const char* name;
        uint8_t length;
        int carriage_return_at;  // -1: none
        bool as_typed;
    } cases[] = {
        {"no prompt", 0, -1, true},
        {"an empty line", 0, 0, true},
        {"80 characters, the longest", 80, 80, true},
        {"length 81, one past the buffer", 81, -1, false},
        {"length 255", 255, -1, false},
        {"80 characters without the carriage return", 80, -1, false},
    };
    for (const auto& c : cases) {
        std::memset(line, 0, sizeof *line);
        line->capacity = 81;
        line->length = c.length;
        // The fill is held to the buffer's size: with length 255 it would otherwise run into the
        // protected page and end the test before the check is called.
        std::memset(line->db_comment, 'x', std::min<size_t>(c.length, sizeof line->db_comment));
        if (c.carriage_return_at >= 0) line->db_comment[c.carriage_return_at] = '\r';
        EXPECT_EQ(pmconf::comment_as_typed(*line), c.as_typed) << c.name;
    }
    munmap(area, 2 * page);
}

// The record against the processor it is read on: the 80286 trials and the 386
// switch exclude each other, and an 8086 or 8088 is refused before any trial.
TEST(RecordCheck, TheTrialsMustBeThoseOfTheProcessorTheRecordIsReadOn)
{
    // Makes a record from a builder and one edit. The edit is a plain function pointer, so the
    // lambdas passed to it must not capture anything.
    const auto change = [](AnalysisState (*base)(), void (*edit)(AnalysisState&)) {
        AnalysisState s = base();
        if (edit) edit(s);
        return s;
    };
    // Applied to cold_restart, this gives one record for two rows: refused on an 80286 and
    // readable on an 80386, where the 386 switch may work after the three hung trials.
    const auto switch_386_worked = [](AnalysisState& s) {
        s.trial_386 = pmconf::worked;
        s.switch_method = pmconf::method_386;
    };
    // No trial byte is touched here: the 386 switch as the method in use is enough to refuse the
    // record on an 80286.
    const auto switch_386_in_use = [](AnalysisState& s) { s.switch_method = pmconf::method_386; };
    // Code 9 unconfirmed is not wrong in itself on an 80386, as the row with the worked 386 switch
    // shows. It is refused where trial_386 has not worked yet.
    const auto first_trial_hung = [](AnalysisState& s) { s.trial_code9 = pmconf::unconfirmed; };
    constexpr auto i8086 = ProcessorKind::cpu8086, i286 = ProcessorKind::cpu80286, i386 = ProcessorKind::cpu80386;
    // The processor is given in each row instead of taken from written_on, so a record can be read
    // on a machine other than its own. The known-machine verdict on an 80386 is caught by the
    // a20_search rule, not by other_processor.
    const struct {
        const char* name;
        AnalysisState record;
        ProcessorKind cpu;
        RecordCheck expected;
    } cases[] = {
        {"386 switch worked, on an 80286", change(cold_restart, switch_386_worked), i286, R::other_processor},
        {"the same, on an 80386", change(cold_restart, switch_386_worked), i386, R::readable},
        {"386 switch in use, on an 80286", change(code9_trial, switch_386_in_use), i286, R::other_processor},
        {"386 verdict, on an 80286", td386_verdict(), i286, R::other_processor},
        {"code 9 trial, on an 80386", code9_trial(), i386, R::other_processor},
        {"code 9 hung before the 386 switch, on an 80386", change(trials_begin, first_trial_hung), i386,
         R::other_processor},
        {"the trials begin, on an 80386", trials_begin(), i386, R::readable},
        {"code 9 trial, on an 8086", code9_trial(), i8086, R::other_processor},
        {"a PS/2's verdict with the 80286 return, on an 80386", known_verdict(), i386, R::a20_search},
        {"the trials begin, on an 8086", trials_begin(), i8086, R::readable},
        {"enable search, on an 8086", enable_search(), i8086, R::readable},
    };
    for (const auto& c : cases) EXPECT_EQ(pmconf::check_record(c.record, c.cpu), c.expected) << c.name;
}

}  // namespace
