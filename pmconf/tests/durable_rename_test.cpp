// A file put in place by a rename lasts through a crash only once its folder is
// on the disk too: every rename of a run (the checkpoint's second file, the copy
// file's new file) is followed by a sync of the folder, seen in the system calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"
#include "tests/support/pty_session.h"

namespace {

TEST(DurableRenames, EveryRenameIsFollowedByASyncOfItsFolder)
{
    const char strace[] = "/usr/bin/strace";
    if (access(strace, X_OK) != 0 || std::system("/usr/bin/strace -qq -o /dev/null /bin/true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace processes here (not installed, or ptrace refused in this sandbox)";
    pmconf_test::ScratchDir dir;
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    // An analysis with its checkpoints and a copy file (a comment, then the space bar).
    const std::string command = "cd '" + folder + "' && printf 'note\\n%60s' | PMCONF_MACHINE=at286 " +
                                "ASAN_OPTIONS=detect_leaks=0 " + strace +
                                " -f -qq -y -o trace -e trace=fsync,rename,renameat,renameat2 '" +
                                testsupport::program_path("pmconf") + "' -a -dNOTE >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(dir.file("NOTE.DB")));

    std::vector<std::string> calls;  // each traced call without the process number
    std::istringstream trace(pmconf_test::read_file(dir.file("trace")));
    for (std::string line; std::getline(trace, line);)
        calls.push_back(line.substr(line.find_first_not_of("0123456789 ")));
    int renames = 0;
    bool copy_file_renamed = false;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind("rename", 0) != 0) continue;
        ++renames;
        copy_file_renamed = copy_file_renamed || calls[i].find("\"NOTE.DB\"") != std::string::npos;
        ASSERT_LT(i + 1, calls.size()) << calls[i] << " is the last call";
        EXPECT_EQ(calls[i + 1].rfind("fsync(", 0), 0u) << calls[i] << " is followed by " << calls[i + 1];
        EXPECT_NE(calls[i + 1].find("<" + folder + ">)"), std::string::npos)
            << calls[i] << " is followed by " << calls[i + 1] << ", not a sync of " << folder;
    }
    EXPECT_GT(renames, 1) << "the checkpoints and the copy file are put in place by renames";
    EXPECT_TRUE(copy_file_renamed);
}

}  // namespace
