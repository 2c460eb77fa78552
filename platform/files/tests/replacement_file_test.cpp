// Replacing a file whole: the target's permissions and links, and the new
// files that a stopped program leaves, which a later run of its own removes
// while every file of the user stays.
#include "platform/files/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files/tests/scratch_folder.h"

namespace {

using platform::ReplacementFile;
using platform::TargetStatus;
using platform_test::folder_contents;
using platform_test::ScratchFolder;
using Contents = std::map<std::string, std::string>;

bool replace(const std::string& path, const std::string& bytes, std::string& error)
{
    ReplacementFile file;
    if (file.open(path, error) != TargetStatus::usable) return false;
    fputs(bytes.c_str(), file.stream());
    return file.commit(error);
}

TEST(ReplacementFile, ReplacesTheFileALinkLeadsToAndKeepsItsMode)
{
    ScratchFolder folder;
    platform_test::write_file(folder.file("t"), "old");
    ASSERT_EQ(chmod(folder.file("t").c_str(), 0600), 0);
    ASSERT_EQ(symlink("t", folder.file("l").c_str()), 0);
    std::string error;
    ASSERT_TRUE(replace(folder.file("l"), "new", error)) << error;
    EXPECT_EQ(folder_contents(folder.path()), (Contents{{"t", "file:new"}, {"l", "link:t"}}));
    struct stat st {};
    ASSERT_EQ(stat(folder.file("t").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A program stopped while it writes leaves no name: the new file has none yet.
TEST(ReplacementFile, StoppedWhileWritingLeavesNothing)
{
    ScratchFolder folder;
    platform_test::write_file(folder.file("t"), "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplacementFile file;
        std::string error;
        if (file.open(folder.file("t"), error) != TargetStatus::usable) _exit(2);
        fputs("half", file.stream());
        fflush(file.stream());
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(folder_contents(folder.path()), (Contents{{"t", "file:old"}}));
}

// A new file named just before its rename: what a stop between the two leaves.
std::string leave_named_new_file(const ScratchFolder& folder, int& held)
{
    const int fd = open(folder.path().c_str(), O_TMPFILE | O_WRONLY, 0644);
    if (fd < 0) return {};
    struct stat st {};
    fstat(fd, &st);
    char name[64];
    snprintf(name, sizeof name, ".t.%llx.part", static_cast<unsigned long long>(st.st_ino));
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, folder.file(name).c_str(), AT_SYMLINK_FOLLOW) != 0) return {};
    held = fd;
    return name;
}

TEST(ReplacementFile, ALaterRunRemovesWhatAStoppedOneLeftAndNothingElse)
{
    ScratchFolder folder;
    platform_test::write_file(folder.file("t"), "old");
    int stopped = -1, running = -1;
    const std::string left = leave_named_new_file(folder, stopped);
    const std::string live = leave_named_new_file(folder, running);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(live.empty());
    close(stopped);
    ASSERT_EQ(flock(running, LOCK_EX), 0) << "a replacement still under way holds its new file";

    // Files of the user with names like the new files' (or the older fixed ones).
    const Contents users = {
        {".t.1.part", "file:mine"},     {".t.zz.part", "file:mine"}, {"t.DB$", "file:mine"},
        {".t.AbCdEf.new", "file:mine"}, {"t.XXXXXX", "file:mine"},   {".u.1.part", "file:mine"},
    };
    for (const auto& [name, what] : users) platform_test::write_file(folder.file(name), "mine");
    // A link named like a leftover, to a file whose inode is the one its name gives.
    int other = -1;
    const std::string target_of_link = leave_named_new_file(folder, other);
    close(other);
    ASSERT_EQ(rename(folder.file(target_of_link).c_str(), folder.file("kept").c_str()), 0);
    ASSERT_EQ(symlink("kept", folder.file(target_of_link).c_str()), 0);

    std::string error;
    ASSERT_TRUE(replace(folder.file("t"), "new", error)) << error;
    Contents expected = users;
    expected["t"] = "file:new";
    expected[live] = "file:";
    expected["kept"] = "file:";
    expected[target_of_link] = "link:kept";
    EXPECT_EQ(folder_contents(folder.path()), expected);
    close(running);
}

TEST(ReplacementFile, ATargetChangedMeanwhileIsLeftAlone)
{
    ScratchFolder folder;
    platform_test::write_file(folder.file("t"), "old");
    ReplacementFile file;
    std::string error;
    ASSERT_EQ(file.open(folder.file("t"), error), TargetStatus::usable) << error;
    fputs("new", file.stream());
    ASSERT_EQ(rename(folder.file("t").c_str(), folder.file("moved").c_str()), 0);
    platform_test::write_file(folder.file("t"), "someone else's");
    EXPECT_FALSE(file.commit(error));
    EXPECT_NE(error.find("changed"), std::string::npos) << error;
    EXPECT_EQ(folder_contents(folder.path()), (Contents{{"t", "file:someone else's"}, {"moved", "file:old"}}));
}

}  // namespace
