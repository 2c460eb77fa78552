// Hangs at every checkpoint: for each catalogue machine and each checkpoint write k
// of its analysis, the simulated machine hangs right after write k, and pmconf is
// run again, as a user would after a reboot, until it reaches its verdict.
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

// Failed assertions of the running test so far.
int failures_so_far()
{
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failures += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failures;
}

class HangAtEveryCheckpoint : public testing::TestWithParam<std::string> {};

TEST_P(HangAtEveryCheckpoint, ConvergesToTheVerdict)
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

    // One hang point; a failed assertion ends only this point, not the sweep.
    const auto check_hang_point = [&](unsigned k) {
        SCOPED_TRACE(machine + ", hang after checkpoint " + std::to_string(k));
        ScratchDir dir;
        write_file(dir.file("PMCORE.EXE"), kernel_before);
        Sequence s = run_sequence(dir, machine, k);

        // Runs before the injected hang may hang by themselves; the run after it
        // announces the restart with count k.
        ASSERT_EQ(s.runs.back().status, final_status) << "no verdict after " << s.runs.size() << " runs";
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
        const Result& last = s.runs.back();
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

        const bool nothing_to_write = final_status != 0 ||
                                      last.output.find("unable to make a conclusive analysis") != std::string::npos ||
                                      last.output.find("expanded memory manager") != std::string::npos;
        if (nothing_to_write) {
            EXPECT_EQ(kernel_after, kernel_before);
            EXPECT_TRUE(copies.empty());
        } else {
            const std::string entry = kernel_after.substr(slot0, 16);
            EXPECT_NE(entry[0], '\xff');
            EXPECT_NE(entry[1], '\xff');
            EXPECT_NE(entry[2], '\xff');
            if (last.output.find("Known machine") == std::string::npos) {
                EXPECT_EQ(entry, s.record.substr(0, 16)) << "the slot is the analysed entry";
                expect_chosen_methods_worked(s.record);
            }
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
    std::printf("%s: %u hang points tried, %u converged\n", machine.c_str(), writes, converged);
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
