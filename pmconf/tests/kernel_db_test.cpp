// The kernel file's database: open errors, marker search, table read, lookup and
// the in-place write-back, on real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "driver/kernel_db.h"
#include "tests/scratch_dir.h"

namespace {

using namespace pmconf;
using pmconf_test::kernel_image;
using pmconf_test::read_file;
using pmconf_test::ScratchDir;
using pmconf_test::slot_bytes;
using pmconf_test::write_file;

// The marker is 14 bytes long, and the offsets expected below build on that. It begins and ends
// with two '!', so the end of one marker can serve as the start of another.
const std::string marker = "!!MACHINE_DB!!";

// The search as the format defines it, one byte at a time over the whole file.
long reference_search(const std::string& bytes)
{
    // Number of marker bytes matched so far, which is the whole state of the search.
    size_t matched = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == marker[matched]) {
            // The offset returned is that of the byte behind the marker: a marker at the start of
            // the file ends at index 13 and gives 14.
            if (++matched == marker.size()) return static_cast<long>(i + 1);
        } else {
            // The byte that broke the match is used up and not tried again as a first byte. With
            // "!!!MACHINE_DB!!" the third '!' meets an expected 'M' and clears the count, so the
            // 'M' that follows finds no match and the marker is missed. A search that backed up
            // would find it and disagree with the format.
            matched = 0;
        }
    }
    return -1;
}

// block_size 0: find_database's own blocks.
long search_file(const std::string& path, size_t block_size = 0)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    long offset = -1;
    std::vector<uint8_t> block(block_size);
    const long length = static_cast<long>(std::filesystem::file_size(path));
    bool found = block_size == 0 ? find_database(f, offset)
                                 : search_marker(f, length, block.data(), block_size, offset);
    // A failed search is reduced to -1 whatever it left in offset, so the result compares directly
    // with reference_search.
    if (!found) offset = -1;
    std::fclose(f);
    return offset;
}

TEST(MarkerSearch, TableOfFiles)
{
    struct Case {
        const char* name;
        std::string bytes;
        long expected;  // offset behind the marker, -1 for none
    };
    // In the row broken midway, "!!MACH" is followed by a '!' that clears the match. The next '!'
    // then counts as the first, and the 'M' after it clears the match again. The two straddling
    // rows end at 250 + 14 = 264 and 16380 + 14 = 16394, across the multiples 256 and 16384.
    const std::vector<Case> cases = {
        {"at the start", marker + "rest", 14},
        {"at the very end", std::string(100, 'a') + marker, 114},
        {"straddling 256-byte blocks", std::string(250, 'a') + marker + "zz", 264},
        {"straddling a large block", std::string(16380, 'a') + marker, 16394},
        {"twice: the first", "ab" + marker + "cd" + marker, 16},
        {"after a third '!'", "xx!" + marker + "yy", -1},
        {"third '!' then a real one", "!" + marker + "...." + marker, 1 + 14 + 4 + 14},
        {"broken by a '!' midway", "!!MACH" + marker, -1},
        {"partial match at the end", "abc!!MACHINE_D", -1},
        {"absent", std::string(5000, '!'), -1},
        {"empty file", "", -1},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected value is checked against the definition first, so a mistake in the table is
        // not taken for a failure of the search.
        ASSERT_EQ(reference_search(c.bytes), c.expected) << "the case itself is wrong";
        write_file(dir.file("k"), c.bytes);
        EXPECT_EQ(search_file(dir.file("k")), c.expected);
    }
}

// Files of '!', marker letters and other bytes, with markers and broken markers
// planted across block boundaries: the search must agree with the definition.
TEST(MarkerSearch, AgreesWithTheDefinitionOnRandomFiles)
{
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 rng(12345);
    // Without a byte foreign to the marker the machine's state is never plain
    // from the bytes nearby: the search must carry it from far back.
    const std::string with_others = "!!!!MACHINE_DB\x01\xff";
    const std::string marker_bytes_only = "!!!!MACHINE_DB";
    ScratchDir dir;
    for (int round = 0; round < 150; ++round) {
        const std::string& alphabet = round % 2 == 0 ? with_others : marker_bytes_only;
        size_t size = std::uniform_int_distribution<size_t>(0, 40000)(rng);
        std::string bytes(size, '\0');
        for (char& b : bytes) b = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
        int plants = std::uniform_int_distribution<int>(0, 3)(rng);
        // The size test keeps size - 15 from wrapping below zero for tiny files. A piece has at
        // most 14 bytes, so one placed at size - 15 still ends inside the file.
        for (int p = 0; p < plants && size > 20; ++p) {
            size_t at = std::uniform_int_distribution<size_t>(0, size - 15)(rng);
            // About one plant in three is a '!' with the first 13 marker bytes behind it, which
            // spoils the match. The others are marker prefixes of 1 to 14 bytes, and 14 is the
            // complete marker.
            std::string piece = (rng() % 3 == 0) ? "!" + marker.substr(0, 13) : marker.substr(0, 1 + rng() % 14);
            bytes.replace(at, piece.size(), piece);
        }
        write_file(dir.file("k"), bytes);
        SCOPED_TRACE(round);
        const long expected = reference_search(bytes);
        ASSERT_EQ(search_file(dir.file("k")), expected);
        // Blocks of 13 bytes and of 1 byte are shorter than the marker, so a match has to survive
        // several reads.
        for (size_t block_size : {256, 100, 56, 13, 1})
            ASSERT_EQ(search_file(dir.file("k"), block_size), expected) << "in blocks of " << block_size;
    }
}

// The search over bytes in memory, in blocks of block_size.
long search_bytes(const std::string& bytes, size_t block_size)
{
    // The stream reads the string's own storage, so bytes must outlive it. It is opened for
    // reading only, so nothing is written through the cast.
    FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    EXPECT_NE(f, nullptr);
    std::vector<uint8_t> block(block_size);
    long offset = -1;
    if (!search_marker(f, static_cast<long>(bytes.size()), block.data(), block_size, offset)) offset = -1;
    std::fclose(f);
    return offset;
}

// Each piece is moved across the block boundaries one byte at a time behind a
// filler that leaves the machine idle: whether the marker is taken must not
// change with where the blocks end, nor with how far back the bytes that decide
// it lie.
TEST(MarkerSearch, SameResultWhereverTheBlocksEnd)
{
    std::string near_misses;
    // Each near miss is 11 bytes and stops where a 'B' is due. The '!' that follows clears the
    // match and is used up, which spoils the next piece, so every second one goes unmatched. After
    // 40 the state is idle and the marker is taken; after 41 the last one is still half matched
    // and spoils it.
    for (int i = 0; i < 40; ++i) near_misses += "!!MACHINE_D";
    struct Piece {
        const char* name;
        std::string bytes;
    };
    // A run of '!' repeats with period three: one matched, two matched, cleared. After 90 the
    // count is 0 and the marker is found; after 91 it is 1, so the marker's second '!' clears it
    // and the marker is missed. The overlapping piece is found because the spoilt marker's last
    // "!!" begins the second one.
    const std::vector<Piece> pieces = {
        {"the marker", marker},
        {"a third '!' in front", "!" + marker},
        {"a near miss running into it", "!!MACHIN!!MACHINE_DB!!"},
        {"two that overlap, the first spoilt", "!" + marker + "MACHINE_DB!!"},
        {"behind 40 near misses", near_misses + marker},
        {"behind 41 near misses", near_misses + "!!MACHINE_D" + marker},
        {"behind 90 '!'", std::string(90, '!') + marker},
        {"behind 91 '!'", std::string(91, '!') + marker},
        {"a spoilt one, then one far behind", "!" + marker + std::string(200, 'B') + marker},
    };
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.name);
        // Seventy shifts are more than the largest block of 64, so each byte of a piece falls on
        // both sides of a boundary at some point.
        for (size_t filler = 0; filler < 70; ++filler) {
            const std::string bytes = std::string(filler, 'x') + piece.bytes + "yy";
            const long expected = reference_search(bytes);
            for (size_t block_size : {56, 57, 64}) {
                ASSERT_EQ(search_bytes(bytes, block_size), expected)
                    << "filler " << filler << ", blocks of " << block_size;
            }
        }
    }
}

// Closes the stream when the test leaves its scope, also when a failed ASSERT returns early. A
// test that passes the stream to write_database must set file to null first, or it would be closed
// twice.
struct Opened {
    FILE* file = nullptr;
    ~Opened()
    {
        if (file != nullptr) std::fclose(file);
    }
};

// Takes an image through the steps in the order they depend on: the file is opened, the marker
// search yields the offset behind it, and the table is read from there. The stream stays open in
// opened for a later write-back. The checks are EXPECT because ASSERT cannot be used in a function
// that returns a value.
TableStatus read_image(const std::string& path, const std::string& image, KernelDatabase& db, Opened& opened)
{
    write_file(path, image);
    EXPECT_EQ(open_kernel(path.c_str(), opened.file), OpenStatus::opened);
    long behind = -1;
    EXPECT_TRUE(find_database(opened.file, behind));
    return read_database(opened.file, behind, db);
}

TEST(TableRead, CountsAndShortFiles)
{
    struct Case {
        const char* name;
        std::string image;
        TableStatus status;
    };
    const std::string two = slot_bytes(1, 1, 1, 0x11) + slot_bytes(0, 0, 0, 0);
    // Counts from 1 to 4095 are accepted. The 4096 row has 70000 bytes behind the count, more than
    // the 65536 such a table needs, so it is the count that is refused and not the file's length.
    // The last row needs 3 * 16 = 48 bytes and has 32 + 15 = 47, one too few.
    const std::vector<Case> cases = {
        {"two slots", kernel_image(40, 2, two, 30), TableStatus::read},
        {"table at the end of the file", kernel_image(40, 2, two, 0), TableStatus::read},
        {"count 0", kernel_image(40, 0, "", 64), TableStatus::no_memory},
        {"count -1", kernel_image(40, -1, two, 64), TableStatus::bad_count},
        {"count 4096", kernel_image(40, 4096, "", 70000), TableStatus::bad_count},
        {"count 4095", kernel_image(40, 4095, std::string(4095 * 16, '\0'), 0), TableStatus::read},
        {"ends before the count", std::string(40, 'x') + marker, TableStatus::truncated},
        {"ends inside the count", std::string(40, 'x') + marker + "\x02", TableStatus::truncated},
        {"ends inside the table", kernel_image(40, 3, two, 15), TableStatus::truncated},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KernelDatabase db;
        Opened opened;
        ASSERT_EQ(read_image(dir.file("k"), c.image, db, opened), c.status);
        if (c.status != TableStatus::read) {
            // A failed read leaves no table, so there is nothing to free on this path.
            EXPECT_EQ(db.table, nullptr);
            continue;
        }
        // 40 bytes of filler, the 14-byte marker and the 2-byte count put the table at offset 56.
        EXPECT_EQ(db.table_offset, 40 + 14 + 2);
        ASSERT_NE(db.table, nullptr);
        EXPECT_EQ(std::memcmp(db.table, c.image.data() + db.table_offset, 16 * static_cast<size_t>(db.count)), 0);
        // The table belongs to the caller after a successful read and is released with free.
        std::free(db.table);
    }
}

TEST(Lookup, FirstFreeOrMatchingSlot)
{
    struct Case {
        const char* name;
        std::vector<std::string> slots;
        unsigned checksum;
        int expected;
    };
    // A slot is free when its first byte is 0, whatever the rest holds: slot 0 with 0/3/2 and
    // checksum 1234h is returned for a machine with 5678h. In the 32-bit row the stored 00011234h
    // agrees with 1234h in its low 16 bits only, so it must not match.
    const std::vector<Case> cases = {
        {"free slot first", {slot_bytes(0, 0, 0, 0), slot_bytes(1, 1, 1, 0x1234)}, 0x1234, 0},
        {"own entry first", {slot_bytes(2, 2, 2, 0x1234), slot_bytes(0, 0, 0, 0)}, 0x1234, 0},
        {"behind others", {slot_bytes(1, 1, 1, 0x1), slot_bytes(1, 1, 1, 0x2), slot_bytes(0, 0, 0, 0)}, 0x1234, 2},
        {"forced 00 slot with the checksum", {slot_bytes(1, 1, 1, 9), slot_bytes(0, 3, 2, 0x1234)}, 0x1234, 1},
        {"forced 00 slot, another machine", {slot_bytes(0, 3, 2, 0x1234), slot_bytes(1, 1, 1, 0x5678)}, 0x5678, 0},
        {"all occupied by others", {slot_bytes(1, 1, 1, 0x1), slot_bytes(1, 1, 1, 0x2)}, 0x1234, -1},
        {"checksum compared in 32 bits", {slot_bytes(1, 1, 1, 0x00011234)}, 0x1234, -1},
        {"no slots", {}, 0x1234, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string all;
        for (const auto& s : c.slots) all += s;
        // One slot more, free (zeroed), that a lookup kept to the count never reaches.
        std::vector<MachineEntry> table(c.slots.size() + 1);
        std::memcpy(table.data(), all.data(), all.size());
        EXPECT_EQ(lookup_entry(table.data(), static_cast<int16_t>(c.slots.size()), c.checksum), c.expected);
    }
}

// The slot the analysis is handed: the first with the checksum, also behind a
// free slot, where the lookup stops.
TEST(Lookup, FindChecksumLooksBehindFreeSlots)
{
    struct Case {
        const char* name;
        std::string slots;
        int expected;
    };
    // In the first row lookup_entry would stop at the free slot 0, while find_checksum goes on to
    // 1.
    const std::vector<Case> cases = {
        {"behind a free slot", slot_bytes(0, 0, 0, 0) + slot_bytes(1, 1, 1, 0x1234), 1},
        {"the first of two", slot_bytes(1, 1, 1, 0x9) + slot_bytes(2, 2, 2, 0x1234) + slot_bytes(3, 3, 3, 0x1234), 1},
        {"a free slot with the checksum counts", slot_bytes(0, 3, 2, 0x1234), 0},
        {"none", slot_bytes(1, 1, 1, 0x1) + slot_bytes(0, 0, 0, 0), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MachineEntry> table(c.slots.size() / 16);
        std::memcpy(table.data(), c.slots.data(), c.slots.size());
        EXPECT_EQ(find_checksum(table.data(), static_cast<int16_t>(table.size()), 0x1234), c.expected);
    }
}

TEST(WriteBack, OnlyTheChangedSlotDiffersAndTheSizeStays)
{
    ScratchDir dir;
    std::string slots = slot_bytes(1, 1, 1, 0x11) + slot_bytes(0, 0, 0, 0) + slot_bytes(0, 0, 0, 0);
    std::string image = kernel_image(300, 3, slots, 500);
    KernelDatabase db;
    Opened opened;
    ASSERT_EQ(read_image(dir.file("k"), image, db, opened), TableStatus::read);
    // The changes are made in memory only; the file still holds the old slot until write_database
    // runs.
    db.table[1].a20_enable_method = 3;
    db.table[1].rom_checksum = 0xCAFEBABE;
    opened.file = nullptr;  // write_database closes it
    ASSERT_EQ(write_database(db), WriteStatus::written);
    std::free(db.table);

    std::string after = read_file(dir.file("k"));
    ASSERT_EQ(after.size(), image.size());
    // The second slot starts at 300 + 14 + 2 + 16 = 332. The loop below compares all bytes outside
    // 332 to 347, which covers the marker, the count and the data behind the table.
    size_t slot1 = 300 + 14 + 2 + 16;
    for (size_t i = 0; i < image.size(); ++i) {
        if (i >= slot1 && i < slot1 + 16) continue;
        ASSERT_EQ(after[i], image[i]) << "byte " << i;
    }
    EXPECT_EQ(after.substr(slot1, 16), slot_bytes(3, 0, 0, 0xCAFEBABE));
}

TEST(WriteBack, FailedSeekWritesNothing)
{
    // A pipe cannot seek: whatever reached it would be a table written elsewhere.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // If the write end were left open, a blocking read of the empty pipe would hang the test.
    // Without blocking it returns -1, which the check for 0 below reports.
    ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    MachineEntry table[2] = {};
    KernelDatabase db{fdopen(fds[1], "w"), 56, 2, table};
    ASSERT_NE(db.file, nullptr);

    testing::internal::CaptureStdout();
    EXPECT_EQ(write_database(db), WriteStatus::seek_failed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nPMCONF: seek error " + std::to_string(ESPIPE) + "\n");
    char byte;
    // A read returns 0 only when the pipe is empty and its write end is closed, so this one check
    // covers both.
    EXPECT_EQ(read(fds[0], &byte, 1), 0) << "nothing may reach the file, which is closed";
    close(fds[0]);
}

TEST(WriteBack, FailureToStoreIsReported)
{
    // /dev/full takes the seek and reports no room when the table reaches it.
    FILE* full = std::fopen("/dev/full", "r+b");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    MachineEntry table[2] = {};
    KernelDatabase db{full, 0, 2, table};
    testing::internal::CaptureStdout();
    WriteStatus status = write_database(db);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(status, WriteStatus::written);
    const std::string no_space = std::to_string(ENOSPC) + "\n";
    // The table is small enough to wait in the stream's buffer, so the lack of room may show at
    // the write or only when closing flushes it. Either message is accepted, but both must carry
    // ENOSPC.
    EXPECT_TRUE(out == "\nPMCONF: write error " + no_space || out == "\nPMCONF: error closing PMCORE: " + no_space)
        << out;
}

// Runs open_kernel in a child process as an unprivileged user (root opens
// read-only files for writing); the child's status is the OpenStatus.
OpenStatus open_as_nobody(const std::string& path)
{
    pid_t child = fork();
    if (child == 0) {
        // The group is given up first, because a process that has dropped its root user may no
        // longer change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        FILE* f = nullptr;
        // _exit ends the child without running the exit handlers or flushing the output buffers it
        // inherited from the test program.
        _exit(static_cast<int>(open_kernel(path.c_str(), f)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<OpenStatus>(WEXITSTATUS(status));
}

TEST(OpenKernel, CausesOfFailure)
{
    ScratchDir dir;
    write_file(dir.file("PMCORE.EXE"), "data");
    write_file(dir.file("plain"), "data");
    std::filesystem::create_directory(dir.path() / "sub");

    struct Case {
        const char* name;
        std::string path;
        OpenStatus status;
    };
    // A path that leads through a plain file counts as not found, like a missing directory. A
    // directory itself exists but cannot be opened for writing, so it is reported as access
    // denied.
    const std::vector<Case> cases = {
        {"existing file", dir.file("PMCORE.EXE"), OpenStatus::opened},
        {"missing file", dir.file("MISSING.EXE"), OpenStatus::not_found},
        {"missing directory", dir.file("nodir/PMCORE.EXE"), OpenStatus::not_found},
        {"a file used as a directory", dir.file("plain/PMCORE.EXE"), OpenStatus::not_found},
        {"a directory", dir.file("sub"), OpenStatus::access_denied},
        {"empty name", "", OpenStatus::not_found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* f = nullptr;
        EXPECT_EQ(open_kernel(c.path.c_str(), f), c.status);
        if (f != nullptr) std::fclose(f);
    }
}

TEST(OpenKernel, ReadOnlyAndUnreadableFilesAreAccessDenied)
{
    ScratchDir dir;
    // The unprivileged child must be able to pass through the directory. Otherwise the two denied
    // cases would succeed for the wrong reason and OPEN.EXE would fail.
    chmod(dir.path().c_str(), 0755);
    write_file(dir.file("READONLY.EXE"), "data");
    write_file(dir.file("HIDDEN.EXE"), "data");
    write_file(dir.file("OPEN.EXE"), "data");
    chmod(dir.file("READONLY.EXE").c_str(), 0444);
    chmod(dir.file("HIDDEN.EXE").c_str(), 0200);
    // The counterpart to the denied files: it shows that the child can reach the directory and
    // open a file there.
    chmod(dir.file("OPEN.EXE").c_str(), 0666);
    if (geteuid() == 0) {
        EXPECT_EQ(open_as_nobody(dir.file("READONLY.EXE")), OpenStatus::access_denied);
        EXPECT_EQ(open_as_nobody(dir.file("HIDDEN.EXE")), OpenStatus::access_denied);
        EXPECT_EQ(open_as_nobody(dir.file("OPEN.EXE")), OpenStatus::opened);
    } else {
        FILE* f = nullptr;
        // Mode 0444 withholds writing from the owner too, so without root the test can call
        // open_kernel directly.
        EXPECT_EQ(open_kernel(dir.file("READONLY.EXE").c_str(), f), OpenStatus::access_denied);
    }
}

}  // namespace
