// The checkpoint file of whole analyses on the simulated PC: a crash after each
// file call of a checkpoint write, then the rerun; and what a read-only record,
// a folder or a FIFO under either name gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "analysis/analysis.h"
#include "analysis/checkpoint_file.h"
#include "analysis/state.h"
#include "analysis/tests/analysis_run.h"

namespace {

using pmconf_test::SimRun;

const std::string first_keys = " before\r" + std::string(80, ' ');
const std::string rerun_keys = "  after\r" + std::string(80, ' ');  // one more, for the restart message

struct Outcome {
    int status;
    int16_t result;
    pmconf::MachineEntry entry;
};

Outcome analyse(SimRun& run)
{
    run.settings.ask_comment = true;
    Outcome r{0, 99, {}};
    r.status = run.ends_with([&] {
        pmconf::AnalysisResult result = run.analyze(r.entry);
        r.result = result.code;
        r.entry = result.entry;
    });
    return r;
}

bool changes_files(simpc::DosFileEvent::Call call)
{
    using Call = simpc::DosFileEvent::Call;
    return call == Call::create || call == Call::write || call == Call::close || call == Call::remove ||
           call == Call::rename;
}

// The at286's analysis makes 17 checkpoint writes of four file calls each
// (create, write, close, rename): a crash after each call of the first write
// (no record before it), of the second and of the last, then a rerun.
TEST(CheckpointCrash, AfterEachCallOfAWriteTheRerunContinuesFromThePreviousOrTheNewRecord)
{
    for (int write : {1, 2, 17}) {
        for (int call = 1; call <= 4; ++call) {
            SCOPED_TRACE("write " + std::to_string(write) + ", call " + std::to_string(call));
            SimRun first(pmconf_test::at286(), first_keys);
            int writes = 0, calls = 0;
            first.file_observer = [&](const simpc::DosFileEvent& e) -> std::string {
                if (e.call == simpc::DosFileEvent::Call::create && e.name == pmconf::checkpoint_new_file_name) ++writes;
                if (writes == write && changes_files(e.call) && ++calls == call) return "crash";
                return {};
            };
            ASSERT_EQ(analyse(first).status, simpc::exit_status_hang);

            SimRun rerun(pmconf_test::at286(), rerun_keys, 0, first.dir());
            Outcome r = analyse(rerun);
            ASSERT_EQ(r.status, -1) << rerun.console();
            EXPECT_EQ(r.result, 0);
            const uint8_t methods[3] = {2, 2, 2};
            EXPECT_EQ(0, std::memcmp(&r.entry, methods, 3));
            // The record in place stays the one before this write until the
            // rename; with none before it, the whole second file is taken up.
            int kept = call == 4 || (write == 1 && call >= 2) ? write : write - 1;
            std::string out = rerun.console();
            if (kept == 0) {
                EXPECT_EQ(out.find("Restarting"), std::string::npos) << out;
            } else {
                EXPECT_EQ(out.rfind("Restarting after checkpoint " + std::to_string(kept) + " \r\n", 0), 0u) << out;
            }
            EXPECT_EQ(out.find("Error"), std::string::npos) << out;
        }
    }
}

const std::string create_error =
    "Error creating checkpoint file\r\n__CFGCK.DAT and __CFGCK.NEW must be files that can be written\r\n";

TEST(CheckpointFile, AReadOnlyRecordIsKeptAndTheRunEnds)
{
    SimRun first(pmconf_test::at286(), first_keys, 5);
    ASSERT_EQ(analyse(first).status, simpc::exit_status_hang);
    std::filesystem::path dat = first.dir().string() + "/__CFGCK.DAT";
    std::string kept = first.file("__CFGCK.DAT");
    std::filesystem::permissions(dat, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);

    SimRun rerun(pmconf_test::at286(), rerun_keys, 0, first.dir());
    Outcome r = analyse(rerun);
    EXPECT_EQ(r.status, 1);
    std::string out = rerun.console();
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), create_error.size())), create_error) << out;
    EXPECT_EQ(rerun.file("__CFGCK.DAT"), kept);
    EXPECT_FALSE(std::filesystem::exists(first.dir().string() + "/__CFGCK.NEW"));
}

TEST(CheckpointFile, AFolderOrAFifoUnderEitherNameIsRefusedWithoutWaiting)
{
    const struct {
        const char* name;
        const char* file;
        bool fifo;
    } cases[] = {
        {"folder as the record", "__CFGCK.DAT", false},
        {"FIFO as the record", "__CFGCK.DAT", true},
        {"folder as the second file", "__CFGCK.NEW", false},
        {"FIFO as the second file", "__CFGCK.NEW", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRun run(pmconf_test::at286(), first_keys);
        std::string path = run.dir().string() + "/" + c.file;
        if (c.fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        else
            std::filesystem::create_directory(path);
        Outcome r = analyse(run);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(run.console(), create_error) << "the first checkpoint write is refused";
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(c.fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true) << "left as it was";
        std::filesystem::directory_iterator files(run.dir());
        EXPECT_EQ(std::distance(files, std::filesystem::directory_iterator()), 1) << "nothing else is left";
    }
}

}  // namespace
