// Hangs at every checkpoint: for each catalogue machine and each checkpoint write k
// of its analysis, the simulated machine hangs right after write k, and pmconf is
// run again, as a user would after a reboot, until it ends. The test that the
// hang stopped counts as failed, so each hang point ends as the rules give for
// that: as the undisturbed run ends, or, where the stopped test was the only one
// of its kind that works, with the inconclusive result for that kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "simpc/catalogue.h"
#include "tests/pmconf_run.h"
#include "tests/scratch_dir.h"

namespace {

using namespace pmconf_test;

constexpr int exit_status_hang = 3;  // the simulated PC's: the user would reboot
constexpr int max_runs = 12;         // a sequence that needs more has not converged

// Offsets in the 201-byte checkpoint record.
constexpr size_t count_at = 32;
constexpr size_t trials_at = 36;  // code 9, code A, code 9P, Touchdown, 386
constexpr size_t enable_trials_at = 41;
constexpr size_t disable_trials_at = 45;
constexpr size_t safety_at = 49;  // three bytes each for code 9, code A, code 9P
constexpr size_t safety_end = 58;
constexpr size_t times_end = 68;  // the five seconds counts behind the safety bytes
constexpr size_t comment_at = 94;

const std::string first_keys = " before\n" + std::string(80, ' ');
const std::string rerun_keys = "  after\n" + std::string(80, ' ');  // the restart key, then as above

unsigned word_at(const std::string& record, size_t at)
{
    return static_cast<unsigned char>(record[at]) | static_cast<unsigned char>(record[at + 1]) << 8;
}

struct Sequence {
    std::vector<Result> runs;
    std::string record;   // the checkpoint kept (-c) by the last run
    std::string at_hang;  // the checkpoint left by the injected hang
};

Sequence run_sequence(const ScratchDir& dir, const std::string& machine, unsigned hang_at)
{
    Sequence s;
    std::vector<std::pair<std::string, std::string>> env;
    if (hang_at != 0) env.emplace_back("PMCONF_HANG_AFTER_CHECKPOINT", std::to_string(hang_at));
    for (int i = 0; i < max_runs; ++i) {
        Result r = run_pmconf(dir, machine, {"-c", "-dNOTE"}, i == 0 ? first_keys : rerun_keys, env);
        s.runs.push_back(r);
        if (r.status != exit_status_hang) break;
        std::string left = read_file(dir.file("__CFGCK.DAT"));
        if (hang_at != 0 && left.size() == 201 && word_at(left, count_at) == hang_at) s.at_hang = left;
    }
    s.record = read_file(dir.file("__CFGCK.DAT"));
    return s;
}

std::string hex(const std::string& bytes)
{
    std::string text;
    char two[4];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02X ", b);
        text += two;
    }
    return text;
}

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A chosen method's trial byte must say that it worked; a hung one never does.
void expect_chosen_methods_worked(const std::string& record)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(record[at]); };
    unsigned enable = byte(0), disable = byte(1), shutdown = byte(2);
    if (enable >= 1 && enable <= 4) {
        EXPECT_EQ(byte(enable_trials_at + enable - 1), 1) << "enable method " << enable;
    }
    if (disable >= 1 && disable <= 4) {
        EXPECT_EQ(byte(disable_trials_at + disable - 1), 1) << "disable method " << disable;
    }
    // Return methods 1 code 9, 2 code A, 3 code 9P, 4 the 386 switch, 5 Touchdown.
    const size_t trial_of_method[] = {0, trials_at + 0, trials_at + 1, trials_at + 2, trials_at + 4, trials_at + 3};
    if (shutdown >= 1 && shutdown <= 5) {
        EXPECT_EQ(byte(trial_of_method[shutdown]), 1) << "return method " << shutdown;
    }
}

// How a sequence ended, from its last run's output.
enum class Ending { updated, inconclusive, nothing_to_configure, refused };

struct Outcome {
    Ending ending;
    // For an inconclusive analysis, the kind of method not found: "enable A20",
    // "disable A20", or "return" (which has no line of its own).
    std::string missing;
    bool operator==(const Outcome&) const = default;
};

std::string describe(const Outcome& o)
{
    switch (o.ending) {
    case Ending::updated: return "the kernel file updated";
    case Ending::inconclusive: return "inconclusive, no " + o.missing + " method";
    case Ending::nothing_to_configure: return "nothing to configure";
    case Ending::refused: return "the analysis ends the program";
    }
    return "";
}

Outcome outcome_of(const Result& last)
{
    if (last.status != 0) return {Ending::refused, ""};
    if (last.output.find("PMCONF: PMCORE file PMCORE.EXE updated\n") != std::string::npos) return {Ending::updated, ""};
    if (last.output.find("unable to make a conclusive analysis") == std::string::npos)
        return {Ending::nothing_to_configure, ""};
    for (const char* kind : {"enable A20", "disable A20"})
        if (last.output.find(std::string("Cannot find method to ") + kind + "\r\n") != std::string::npos)
            return {Ending::inconclusive, kind};
    return {Ending::inconclusive, "return"};
}

// The trial bytes of each kind of method, as offsets in the record: the A20
// enable and disable methods 1 to 4, and the return methods that can be chosen
// (Touchdown is tried but never chosen); and those that must all have been
// tried before the analysis gives up on the kind (an 80286's three reset
// methods: the 386 switch is never stopped by a hang, having no checkpoint).
struct MethodKind {
    const char* name;
    std::vector<size_t> trials;
    std::vector<size_t> tried_before_giving_up;
};
const MethodKind method_kinds[] = {
    {"enable A20", {41, 42, 43, 44}, {41, 42, 43, 44}},
    {"disable A20", {45, 46, 47, 48}, {45, 46, 47, 48}},
    {"return", {36, 37, 38, 40}, {36, 37, 38}},
};

// The outcome the rules give after a hang that left the record at_hang, for a
// machine whose undisturbed sequence ended with `clean` and whose trials ended
// as in `last` after the hang. A trial byte that the hang left at 00h where the
// undisturbed run has 01h is a working method counted as failed; the analysis
// is then inconclusive exactly when no other method of that kind works, which
// the trials after the hang tell (a method that the undisturbed run never
// reached is tried only now), and only once every method of the kind was tried.
Outcome expected_outcome(const Outcome& clean, const std::string& clean_record, const std::string& at_hang,
                         const std::string& last)
{
    if (clean.ending != Ending::updated && clean.ending != Ending::inconclusive) return clean;
    // The kinds are searched in this order; the first without a method ends the analysis.
    for (const MethodKind& kind : method_kinds) {
        if (clean.ending == Ending::inconclusive && clean.missing == kind.name) return clean;
        for (size_t stopped : kind.trials) {
            if (!(at_hang[stopped] == 0 && clean_record[stopped] == 1)) continue;
            bool another_works = false;
            for (size_t other : kind.trials) another_works |= other != stopped && last[other] == 1;
            bool all_tried = true;
            for (size_t t : kind.tried_before_giving_up) all_tried &= last[t] != '\xff';
            if (!another_works && all_tried) return {Ending::inconclusive, kind.name};
        }
    }
    return clean;
}

// Failed assertions of the running test so far.
int failures_so_far()
{
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failures += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failures;
}

class HangAtEveryCheckpoint : public testing::TestWithParam<std::string> {};

TEST_P(HangAtEveryCheckpoint, EndsAsTheRulesGiveWithTheStoppedTestFailed)
{
    const std::string machine = GetParam();
    const std::string kernel_before = kernel_image(3000, 8, std::string(8 * 16, '\0'), 1000);
    const size_t slot0 = 3000 + 14 + 2;

    // The undisturbed sequence (some machines hang by themselves) gives the number
    // of checkpoint writes up to the verdict.
    ScratchDir clean_dir;
    write_file(clean_dir.file("PMCORE.EXE"), kernel_before);
    Sequence clean = run_sequence(clean_dir, machine, 0);
    // A verdict, or the analysis ending the program (the 8086 refusal).
    const int final_status = clean.runs.back().status;
    ASSERT_TRUE(final_status == 0 || final_status == 1) << machine << " ends with status " << final_status;
    ASSERT_EQ(clean.record.size(), 201u);
    const unsigned writes = word_at(clean.record, count_at);
    const Outcome clean_outcome = outcome_of(clean.runs.back());
    const bool known_machine = clean.runs.back().output.find("Known machine") != std::string::npos;
    std::string stopped_only_method;  // the kind missing at each hang point that ends other than undisturbed

    // One hang point; a failed assertion ends only this point, not the sweep.
    const auto check_hang_point = [&](unsigned k) {
        SCOPED_TRACE(machine + ", hang after checkpoint " + std::to_string(k));
        ScratchDir dir;
        write_file(dir.file("PMCORE.EXE"), kernel_before);
        Sequence s = run_sequence(dir, machine, k);

        // Runs before the injected hang may hang by themselves; the run after it
        // announces the restart with count k.
        ASSERT_NE(s.runs.back().status, exit_status_hang) << "no end after " << s.runs.size() << " runs";
        ASSERT_GE(s.runs.size(), 2u) << "the injected hang did not happen";
        bool announced = false;
        for (size_t i = 1; i < s.runs.size(); ++i)
            announced |= s.runs[i - 1].status == exit_status_hang &&
                         s.runs[i].output.find(banner + "Restarting after checkpoint " + std::to_string(k) + " \r\n") ==
                             0;
        EXPECT_TRUE(announced) << "no run announced the restart after checkpoint " << k;

        // The test under way at the hang counts as failed: every trial byte that the
        // hang left at 00h (started, not confirmed) and every safety byte left at
        // 01h (a hang counts as yes) keeps that value to the verdict.
        ASSERT_EQ(s.at_hang.size(), 201u) << "no checkpoint with count " << k << " was left by a hang";
        ASSERT_EQ(s.record.size(), 201u);

        // The ending: the undisturbed one, or the inconclusive result for the
        // kind of method whose only working one the hang stopped.
        const Outcome expected = expected_outcome(clean_outcome, clean.record, s.at_hang, s.record);
        const Outcome got = outcome_of(s.runs.back());
        EXPECT_EQ(describe(got), describe(expected)) << s.runs.back().output;
        if (got == expected && expected != clean_outcome) stopped_only_method += " " + got.missing + ";";
        for (size_t at = trials_at; at < safety_at; ++at) {
            if (s.at_hang[at] == 0) {
                EXPECT_EQ(s.record[at], 0) << "trial byte at offset " << at;
            }
        }
        for (size_t at = safety_at; at < safety_end; ++at) {
            if (s.at_hang[at] == 1) {
                EXPECT_EQ(s.record[at], 1) << "safety byte at offset " << at;
            }
        }

        // Nothing else is lost: a trial that worked in the undisturbed sequence and
        // is reached again still works unless the hang interrupted it; and where
        // the trials, the safety answers and the times end as undisturbed, so does
        // the entry (a rerun starts the clock afresh, so times may differ by a tick).
        const size_t answers = times_end - trials_at;
        for (size_t at = trials_at; at < safety_at; ++at) {
            if (clean.record[at] == 1 && s.at_hang[at] != 0 && s.record[at] != '\xff') {
                EXPECT_EQ(s.record[at], 1) << "trial byte at offset " << at << " lost what worked\nundisturbed "
                                           << hex(clean.record.substr(trials_at, answers)) << "\nat the hang "
                                           << hex(s.at_hang.substr(trials_at, answers)) << "\nat the end  "
                                           << hex(s.record.substr(trials_at, answers));
            }
        }
        if (s.record.compare(trials_at, answers, clean.record, trials_at, answers) == 0) {
            EXPECT_EQ(hex(s.record.substr(0, 16)), hex(clean.record.substr(0, 16)))
                << "the entry differs from the undisturbed one";
        }

        // The comment typed before the hang is kept; a run that starts over asks
        // again, and a known machine is never asked.
        size_t asked_in = s.runs.size();
        for (size_t i = 0; i < s.runs.size() && asked_in == s.runs.size(); ++i)
            if (s.runs[i].output.find("Please enter comment") != std::string::npos) asked_in = i;
        std::string comment = s.record.substr(comment_at, 7);
        if (asked_in == s.runs.size()) {
            EXPECT_EQ(comment, std::string(7, '\0'));
        } else {
            EXPECT_EQ(comment, asked_in == 0 ? std::string("before\r") : std::string("after\r\0", 7));
        }

        // The kernel file: same size, nothing but the machine's slot (the first)
        // changed; the copy file holds exactly one record of that entry.
        std::string kernel_after = read_file(dir.file("PMCORE.EXE"));
        ASSERT_EQ(kernel_after.size(), kernel_before.size());
        EXPECT_EQ(kernel_after.substr(0, slot0), kernel_before.substr(0, slot0));
        EXPECT_EQ(kernel_after.substr(slot0 + 16), kernel_before.substr(slot0 + 16));
        std::vector<std::string> copies;
        for (const auto& f : std::filesystem::directory_iterator(dir.path()))
            if (f.path().extension() == ".DB") copies.push_back(read_file(f.path().string()));

        if (got.ending != Ending::updated) {
            EXPECT_EQ(kernel_after, kernel_before);
            EXPECT_TRUE(copies.empty());
        } else {
            const std::string entry = kernel_after.substr(slot0, 16);
            EXPECT_NE(entry[0], '\xff');
            EXPECT_NE(entry[1], '\xff');
            EXPECT_NE(entry[2], '\xff');
            EXPECT_EQ(entry, s.record.substr(0, 16)) << "the slot is the entry of the verdict's record";
            if (!known_machine) expect_chosen_methods_worked(s.record);
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(count_of(copies[0], "Please send this file"), 1u);
            char line[96];
            std::snprintf(line, sizeof line, "db_entry 0%02Xh 0%02Xh 0%02Xh", static_cast<unsigned char>(entry[0]),
                          static_cast<unsigned char>(entry[1]), static_cast<unsigned char>(entry[2]));
            EXPECT_EQ(count_of(copies[0], "db_entry "), 1u);
            EXPECT_EQ(count_of(copies[0], line), 1u) << copies[0];
        }
    };

    unsigned converged = 0;
    for (unsigned k = 1; k <= writes; ++k) {
        const int failures_before = failures_so_far();
        check_hang_point(k);
        if (failures_so_far() == failures_before) ++converged;
    }
    std::printf(
        "%s (undisturbed: %s): %u hang points tried, %u ended as the rules give; where the hang stopped "
        "the only working method of a kind, inconclusive for lack of:%s\n",
        machine.c_str(), describe(clean_outcome).c_str(), writes, converged,
        stopped_only_method.empty() ? " none" : stopped_only_method.c_str());
    EXPECT_EQ(converged, writes);
}

std::vector<std::string> catalogue_names()
{
    std::vector<std::string> names;
    for (const simpc::CatalogueEntry& e : simpc::catalogue()) names.emplace_back(e.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, HangAtEveryCheckpoint, testing::ValuesIn(catalogue_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
