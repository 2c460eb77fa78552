// What open_regular takes and refuses, as root and as any other user.
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files/tests/scratch_folder.h"

namespace {

using platform::FileOpen;
using platform_test::ScratchFolder;

// Runs open_regular over a table of cases, each of which makes its own "x" in a new scratch
// folder. For each it checks the returned status, that a descriptor comes back only with
// FileOpen::opened and is in blocking mode, and, where the case gives it, what "x" holds
// afterwards.
TEST(RegularFile, OnlyWritableRegularFilesAreOpenedAndNothingWaits)
{
    struct Case {
        const char* name;
        void (*make)(const ScratchFolder& f);
        int flags;
        FileOpen expected;
        // nullptr skips this check, as for a FIFO or a folder.
        const char* left;  // what "x" holds afterwards ("" for nothing there)
    };
    const Case cases[] = {
        {"a file to write", [](const ScratchFolder& f) { platform_test::write_file(f.file("x"), "old"); }, O_WRONLY,
         FileOpen::opened, ""},
        {"a missing file made", [](const ScratchFolder&) {}, O_WRONLY | O_CREAT, FileOpen::opened, ""},
        {"a missing file not made", [](const ScratchFolder&) {}, O_RDONLY, FileOpen::not_found, nullptr},
        {"a FIFO, which would block", [](const ScratchFolder& f) { mkfifo(f.file("x").c_str(), 0644); },
         O_WRONLY | O_CREAT, FileOpen::not_regular, nullptr},
        {"a FIFO to read", [](const ScratchFolder& f) { mkfifo(f.file("x").c_str(), 0644); }, O_RDONLY,
         FileOpen::not_regular, nullptr},
        {"a folder", [](const ScratchFolder& f) { mkdir(f.file("x").c_str(), 0755); }, O_RDONLY,
         FileOpen::access_denied, nullptr},
        {"a read-only file, also for root",
         [](const ScratchFolder& f) {
             platform_test::write_file(f.file("x"), "old");
             // Root's open succeeds in spite of mode 0444, so the permission bits read by fstat
             // refuse it as read_only; for another user the open itself fails with EACCES, which
             // gives access_denied.
             chmod(f.file("x").c_str(), 0444);
         },
         O_WRONLY | O_CREAT, geteuid() == 0 ? FileOpen::read_only : FileOpen::access_denied, "old"},
        {"a read-only file to read",
         [](const ScratchFolder& f) {
             platform_test::write_file(f.file("x"), "old");
             chmod(f.file("x").c_str(), 0444);
         },
         O_RDONLY, FileOpen::opened, "old"},
        {"a link to nothing, which a create would fill",
         [](const ScratchFolder& f) { symlink("nowhere", f.file("x").c_str()); }, O_WRONLY | O_CREAT,
         FileOpen::dangling_link, nullptr},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        c.make(folder);
        int fd = -1;
        // Asked for only when writing, since ftruncate fails on a descriptor opened to read. The
        // refused 0444 file keeps "old" because its bits are checked before it would be emptied.
        const bool truncate = (c.flags & O_ACCMODE) != O_RDONLY;
        EXPECT_EQ(platform::open_regular(folder.file("x").c_str(), c.flags, truncate, fd), c.expected) << c.name;
        EXPECT_EQ(fd >= 0, c.expected == FileOpen::opened) << c.name;
        if (fd >= 0) {
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.name << ": the descriptor blocks again";
            close(fd);
        }
        if (c.left != nullptr) {
            EXPECT_EQ(platform_test::read_file(folder.file("x")), c.left) << c.name;
        }
        // The link's target is relative to the link's own folder, so an open that followed it with
        // O_CREAT would make "nowhere" here.
        EXPECT_FALSE(std::filesystem::exists(folder.file("nowhere"))) << c.name;
    }
}

}  // namespace
