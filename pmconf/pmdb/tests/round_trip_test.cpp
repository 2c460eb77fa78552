// The round trip from the user's side to the maker's: pmconf configures several
// machines of the simulated PC, each its own kernel file; their copy files are
// applied to a fresh kernel; pmconf then finds every machine in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pmdb/tests/pmdb_run.h"
#include "tests/pmconf_run.h"
#include "tests/scratch_dir.h"
#include "tests/support/pty_session.h"

namespace {

using namespace pmconf_test;

const std::string keys(60, ' ');  // more than any analysis asks for
constexpr int hang_status = 3;    // the simulated machine hung

void make_sample_kernel(const std::string& path, int count)
{
    testsupport::SessionOptions options;
    options.args = {path, std::to_string(count)};
    testsupport::PipeRun run = testsupport::run_with_pipes(testsupport::program_path("make-sample-kernel"), "",
                                                           options);
    ASSERT_EQ(run.exit_status, 0);
}

// The one copy file a configure run left in dir.
std::string copy_file_in(const ScratchDir& dir)
{
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".DB") found.push_back(e.path().string());
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? "" : found[0];
}

TEST(RoundTrip, ConfiguredMachinesAppliedToAFreshKernelAreFoundThere)
{
    // Each with its own road through the analysis: codes 9 and A, the split
    // frame, interrupts on the restart, the 386 switch, Touchdown, known machines.
    const std::vector<std::string> machines = {"at286", "at286-9p", "at286-ticks", "at386",
                                               "td386", "ps2-286",  "vectra-a",    "vectra-b"};
    ScratchDir maker;
    std::vector<std::string> copies;
    std::vector<std::string> entry_lines;
    for (const std::string& machine : machines) {
        SCOPED_TRACE(machine);
        ScratchDir user;
        make_sample_kernel(user.file("PMCORE.EXE"), 32);
        // A machine that hangs in a trial is rebooted and pmconf run again, as
        // its user would; the checkpoint carries the run past the failed test.
        Result r = run_pmconf(user, machine, {}, keys);
        for (int reboot = 0; r.status == hang_status && reboot < 10; ++reboot) r = run_pmconf(user, machine, {}, keys);
        ASSERT_EQ(r.status, 0) << r.output;
        std::string copy = copy_file_in(user);
        ASSERT_FALSE(copy.empty());
        std::string bytes = read_file(copy);
        std::string name = machine + ".DB";
        write_file(maker.file(name), bytes);
        copies.push_back(name);
        size_t at = bytes.find("db_entry ");
        ASSERT_NE(at, std::string::npos);
        entry_lines.push_back(bytes.substr(at, bytes.find("\r\n", at) - at));
    }

    const int count = 12;
    make_sample_kernel(maker.file("PMCORE.EXE"), count);
    const std::string fresh = read_file(maker.file("PMCORE.EXE"));
    std::vector<std::string> args{"apply"};
    args.insert(args.end(), copies.begin(), copies.end());
    pmdb_test::PmdbResult applied = pmdb_test::run_pmdb(maker, args);
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_NE(applied.out.find("pmdb: PMCORE.EXE: 8 added, 0 replaced, 0 already there\n"), std::string::npos)
        << applied.out;

    const std::string kernel = read_file(maker.file("PMCORE.EXE"));
    ASSERT_EQ(kernel.size(), fresh.size());
    size_t table = fresh.find("!!MACHINE_DB!!") + 14 + 2;
    EXPECT_EQ(kernel.substr(0, table), fresh.substr(0, table)) << "nothing before the table changes";
    EXPECT_EQ(kernel.substr(table + 16 * count), fresh.substr(table + 16 * count)) << "nor behind it";

    for (const std::string& machine : machines) {
        SCOPED_TRACE(machine);
        Result r = run_pmconf(maker, machine, {"-g"});
        EXPECT_EQ(r.output, banner + "PMCONF: machine already in PMCORE's database\n");
        EXPECT_EQ(r.status, 0);
    }

    // Exactly those entries, in the order of their checksums (the order apply
    // took them in), then the free slots.
    std::sort(entry_lines.begin(), entry_lines.end(), [](const std::string& a, const std::string& b) {
        return a.substr(37, 9) < b.substr(37, 9);  // the checksum field, fixed width, upper-case
    });
    std::string expected;
    for (size_t i = 0; i < entry_lines.size(); ++i)
        expected += "slot " + std::to_string(i) + ": " + entry_lines[i] + "\n";
    expected += std::to_string(count - static_cast<int>(machines.size())) + " of " + std::to_string(count) +
                " slots free\n";
    pmdb_test::PmdbResult listed = pmdb_test::run_pmdb(maker, {"list"});
    EXPECT_EQ(listed.out, expected);
    EXPECT_EQ(listed.status, 0);

    // A second apply finds them all there and writes nothing.
    pmdb_test::PmdbResult again = pmdb_test::run_pmdb(maker, args);
    EXPECT_NE(again.out.find("pmdb: PMCORE.EXE: 0 added, 0 replaced, 8 already there\n"), std::string::npos);
    EXPECT_EQ(read_file(maker.file("PMCORE.EXE")), kernel);
}

}  // namespace
