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
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "driver/kernel_db.h"
#include "driver/kernel_write_back.h"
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

// Files pieced together from what makes the machine's state hard to tell:
// rows of '!' longer than a block and the settling window, beginnings of the
// marker, near misses, whole markers (spoilt or not), and bytes foreign to it.
TEST(MarkerSearch, AgreesWithTheDefinitionOnPiecedFiles)
{
    std::mt19937 rng(2027);
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    ScratchDir dir;
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const size_t pieces = 1 + pick(40);
        for (size_t p = 0; p < pieces; ++p) {
            switch (pick(7)) {
            case 0: bytes += std::string(pick(700), '!'); break;
            case 1: bytes += marker.substr(0, 1 + pick(13)); break;
            case 2: bytes += "!!MACHIN!!MACHINE_DB!!"; break;
            case 3: bytes += marker; break;
            case 4: bytes += std::string(pick(300), '\0'); break;
            case 5:
                for (size_t n = pick(200); n > 0; --n) bytes += static_cast<char>(rng());
                break;
            case 6:
                for (size_t n = pick(30); n > 0; --n) bytes += "!!MACHINE_D";
                break;
            }
        }
        SCOPED_TRACE(round);
        write_file(dir.file("k"), bytes);
        const long expected = reference_search(bytes);
        ASSERT_EQ(search_file(dir.file("k")), expected);
        for (size_t block_size : {56, 64, 100, 257, 1000, 4096})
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

// Rows that repeat through several blocks (the state is carried through them
// period by period), broken by one byte or by a refused marker at each place
// before a block's front, the marker directly behind the row: the search
// compares again only what it did not see repeat, and must see every break.
TEST(MarkerSearch, RowsBrokenAnywhereBeforeABlocksFront)
{
    std::string near_misses;
    while (near_misses.size() < 4000) near_misses += "!!MACHINE_D";
    struct Row {
        const char* name;
        std::string bytes;
    };
    const std::vector<Row> rows = {{"near misses", near_misses}, {"'!'", std::string(4000, '!')}};
    struct Break {
        const char* name;
        std::string bytes;
        bool replaces;  // else inserted
    };
    const std::vector<Break> breaks = {
        {"a foreign byte", "x", true},
        {"a '!'", "!", true},
        {"a 'B'", "B", true},
        {"a refused marker", "!" + marker, false},
    };
    for (const Row& row : rows) {
        for (const Break& broken : breaks) {
            SCOPED_TRACE(std::string(row.name) + ", " + broken.name);
            for (size_t at = 1300; at < 2100; ++at) {
                std::string bytes = row.bytes;
                if (broken.replaces)
                    bytes.replace(at, broken.bytes.size(), broken.bytes);
                else
                    bytes.insert(at, broken.bytes);
                bytes += marker + "yy";
                const long expected = reference_search(bytes);
                for (size_t block_size : {1024, 1100})
                    ASSERT_EQ(search_bytes(bytes, block_size), expected) << "at " << at << ", blocks of " << block_size;
            }
        }
    }
}

// A row that keeps the state open through a front, then, from each place on,
// a row of the same period that holds markers: the first of them is found,
// wherever the filter's rounds begin.
TEST(MarkerSearch, MarkersInARowOfThePeriodCarriedThroughAFront)
{
    for (size_t period = 14; period <= 22; ++period) {
        std::string open_row;
        while (open_row.size() < period) open_row += "!!MACHINE_D";
        open_row.resize(period);
        const std::string marked_row = marker + std::string(period - database_marker_length, 'x');
        for (size_t at = 1100; at < 1400; ++at) {
            std::string bytes;
            while (bytes.size() < at) bytes += open_row;
            bytes.resize(at);
            while (bytes.size() < at + 700) bytes += marked_row;
            bytes += "yy";
            const long expected = reference_search(bytes);
            ASSERT_EQ(search_bytes(bytes, 1024), expected) << "period " << period << ", at " << at;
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

// The place found at the start is taken again only where the marker, a usable
// count and the whole table still stand.
TEST(Reread, OnlyWhereTheDatabaseStillStands)
{
    const std::string two = slot_bytes(1, 1, 1, 0x11) + slot_bytes(0, 0, 0, 0);
    const long behind = 40 + 14;
    struct Case {
        const char* name;
        std::string image;
        long behind_marker;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"unchanged", kernel_image(40, 2, two, 30), behind, true},
        {"marker moved on", kernel_image(41, 2, two, 30), behind, false},
        {"marker spoilt", kernel_image(40, 2, two, 30).replace(45, 1, "m"), behind, false},
        {"count made invalid", kernel_image(40, -2, two, 30), behind, false},
        {"table cut short", kernel_image(40, 2, two, 0).substr(0, 40 + 16 + 20), behind, false},
        {"file cut before the marker", std::string(30, 'x'), behind, false},
        {"no place remembered", kernel_image(0, 2, two, 30), -2, false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.file("k"), c.image);
        Opened opened;
        ASSERT_EQ(open_kernel(dir.file("k").c_str(), opened.file), OpenStatus::opened);
        KernelDatabase db{};
        ASSERT_EQ(reread_database(opened.file, c.behind_marker, db), c.taken);
        if (!c.taken) {
            EXPECT_EQ(db.table, nullptr);
            continue;
        }
        EXPECT_EQ(db.count, 2);
        EXPECT_EQ(std::memcmp(db.table, two.data(), two.size()), 0);
        std::free(db.table);
    }
}

// Puts an entry with checksum 0xCAFEBABE into the slot the lookup gives.
bool place_test_machine(KernelDatabase& now, void*)
{
    int slot = lookup_entry(now.table, now.count, 0xCAFEBABE);
    if (slot < 0) return false;
    MachineEntry entry{};
    entry.a20_enable_method = 3;
    entry.rom_checksum = 0xCAFEBABE;
    place_entry(now.table, slot, entry, EntryPart::whole);
    return true;
}

// The write-back on a file read at the start, after `during` was done to it:
// the table the name holds then is the one written, in place, nothing else.
TEST(WriteBack, WritesWhatTheNameHoldsThen)
{
    const std::string slots = slot_bytes(1, 1, 1, 0x11) + slot_bytes(0, 0, 0, 0) + slot_bytes(0, 0, 0, 0);
    const std::string image = kernel_image(300, 3, slots, 500);
    // Another file at the name: a marker where the first one was, and an
    // earlier one, which is its database.
    const std::string other = kernel_image(100, 2, slot_bytes(1, 1, 1, 0x22) + slot_bytes(0, 0, 0, 0),
                                           300 - 100 - 16 - 32) +
                              image.substr(300);
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> during;
        WriteBack outcome;
        std::string expected;  // the file's bytes afterwards; empty: none at the name
        std::string out = "";
    };
    std::string in_first = image;
    in_first.replace(300 + 16 + 16, 16, slot_bytes(3, 0, 0, 0xCAFEBABE));
    std::string in_other = other;
    in_other.replace(100 + 16 + 16, 16, slot_bytes(3, 0, 0, 0xCAFEBABE));
    std::string moved = std::string(7, 'z') + image.substr(0, image.size() - 7);
    std::string in_moved = moved;
    in_moved.replace(307 + 16 + 16, 16, slot_bytes(3, 0, 0, 0xCAFEBABE));
    const auto replace_by = [](const std::string& bytes) {
        return [bytes](const std::string& path) {
            write_file(path + ".new", bytes);
            std::filesystem::rename(path + ".new", path);
        };
    };
    const std::vector<Case> cases = {
        {"left alone", [](const std::string&) {}, WriteBack::written, in_first},
        {"rewritten in place, the marker moved on", [&](const std::string& path) { write_file(path, moved); },
         WriteBack::written, in_moved},
        {"replaced by another file", replace_by(other), WriteBack::written, in_other},
        {"replaced by a copy of itself", replace_by(image), WriteBack::written, in_first},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }, WriteBack::refused, "",
         "PMCONF: cannot find PMCORE file: $\n"},
        {"replaced by a directory",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         WriteBack::refused, "", "PMCONF: can't access PMCORE file: $\n"},
        {"replaced by a file without a database", replace_by(std::string(900, 'q')), WriteBack::refused,
         std::string(900, 'q'), "PMCONF: cannot find machine database in PMCORE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir.file("PMCORE.EXE");
        KernelDatabase db;
        Opened opened;
        ASSERT_EQ(read_image(path, image, db, opened), TableStatus::read);
        c.during(path);

        char* text = nullptr;
        size_t length = 0;
        FILE* out = open_memstream(&text, &length);
        opened.file = nullptr;  // the write-back takes it over
        EXPECT_EQ(write_back_table(out, db, path.c_str(), place_test_machine, nullptr), c.outcome);
        EXPECT_EQ(close_kernel(out, db), WriteStatus::written);
        std::fclose(out);
        std::string said(text, length);
        std::free(text);
        std::free(db.table);
        std::string expected_out = c.out;
        if (size_t at = expected_out.find('$'); at != std::string::npos) expected_out.replace(at, 1, path);
        EXPECT_EQ(said, expected_out);
        if (c.expected.empty())
            EXPECT_FALSE(std::filesystem::is_regular_file(path));
        else
            EXPECT_EQ(read_file(path), c.expected);
    }
}

TEST(WriteBack, FailedSeekWritesNothing)
{
    // A pipe cannot seek: whatever reached it would be a table written elsewhere.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    MachineEntry table[2] = {};
    KernelDatabase db{fdopen(fds[1], "w"), 56, 2, table};
    ASSERT_NE(db.file, nullptr);

    testing::internal::CaptureStdout();
    EXPECT_EQ(write_table(stdout, db), WriteStatus::seek_failed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nPMCONF: seek error " + std::to_string(ESPIPE) + "\n");
    EXPECT_EQ(close_kernel(stdout, db), WriteStatus::written);
    char byte;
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
    WriteStatus status = write_table(stdout, db);
    WriteStatus closed = close_kernel(stdout, db);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(status != WriteStatus::written || closed != WriteStatus::written);
    const std::string no_space = std::to_string(ENOSPC) + "\n";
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
