// Opening the kernel file, the marker search, the table read, the lookup and the
// in-place write-back.
#include "driver/kernel_db.h"

#include <errno.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

// The candidate filter uses SSE2 where the processor has it; the DOS build (and
// a host build with PMCONF_PORTABLE_SEARCH, for its tests) skips instead.
#if defined(__SSE2__) && !defined(PMCONF_PORTABLE_SEARCH)
#define PMCONF_SSE2_SEARCH 1
#include <emmintrin.h>
#endif

namespace pmconf {

constexpr char database_marker[] = "!!MACHINE_DB!!";

OpenStatus open_kernel(const char* name, FILE*& file) { return open_for_update(name, file); }

namespace {

// The search reads the file in blocks; only its speed depends on their size. The
// large block is borrowed from the heap for the search alone; without it the
// search goes on in small blocks. A hosted build reads 1 MB a call, so that
// the calls cost next to nothing; the DOS build keeps to what its small heap
// can lend.
#if __STDC_HOSTED__
constexpr size_t large_search_block = 1024 * 1024;
#else
constexpr size_t large_search_block = 16384;
#endif
constexpr size_t small_search_block = 256;
uint8_t small_block[small_search_block];

constexpr uint8_t marker_byte(int k) { return static_cast<uint8_t>(database_marker[k]); }

// The marker's state machine: matched counts the marker bytes seen so far. A
// byte that breaks a partial match is not compared with the marker's first byte
// again, so "!!!MACHINE_DB!!" holds no marker. Runs over n bytes; true when the
// marker ends in them, with at the index behind it.
bool run_marker_machine(const uint8_t* bytes, size_t n, int& matched, size_t& at)
{
    size_t i = 0;
    while (i < n) {
        if (matched == 0) {
            // Only a '!' starts a match: the bytes up to the next one are skipped.
            const void* bang = memchr(bytes + i, marker_byte(0), n - i);
            if (bang == nullptr) return false;
            i = static_cast<size_t>(static_cast<const uint8_t*>(bang) - bytes);
        }
        if (bytes[i++] == marker_byte(matched)) {
            if (++matched == database_marker_length) {
                at = i;
                return true;
            }
        } else {
            matched = 0;
        }
    }
    return false;
}

// The machine run over the file from `position` (machine in state matched) to
// `length`, in blocks of block_size.
bool search_from(FILE* file, long position, int matched, long length, uint8_t* block, size_t block_size,
                 long& behind_marker)
{
    while (position < length) {
        size_t want = block_size;
        if (length - position < static_cast<long>(want)) want = static_cast<size_t>(length - position);
        size_t got = fread(block, 1, want, file);
        if (got == 0) return false;
        size_t at;
        if (run_marker_machine(block, got, matched, at)) {
            behind_marker = position + static_cast<long>(at);
            return true;
        }
        position += static_cast<long>(got);
    }
    return false;
}

// The fast search looks only at the places where the whole marker stands, found
// by its 'B' (a byte that near misses lack), and asks what state the machine is
// in there: the marker counts when the machine starts it in state 0. That state
// is decided by the bytes in front: where no beginning of the marker ends, the
// machine is in state 0 whatever came before, and from there it is run up to
// the candidate.
constexpr int filter_index = 11;                        // database_marker[11] == 'B'
constexpr size_t history = database_marker_length - 1;  // kept from block to block
constexpr size_t fast_search_min_block = 4 * database_marker_length;

#if !PMCONF_SSE2_SEARCH
// Horspool's skips over the marker's first bytes up to its 'B': for the byte
// that stands where a 'B' would, how far on the next 'B' of a marker can be at
// the nearest (0 for the 'B' itself).
struct SkipTable {
    uint8_t shift[256];
    constexpr SkipTable() : shift()
    {
        for (int c = 0; c < 256; ++c) shift[c] = filter_index + 1;
        for (int k = 0; k < filter_index; ++k) shift[marker_byte(k)] = static_cast<uint8_t>(filter_index - k);
        shift[marker_byte(filter_index)] = 0;
    }
};
constexpr SkipTable skip_table;
#endif

// The first index from `from` up to `end` at which the 'B' of a marker may
// stand; end when there is none. The bytes from from - 11 to end are in the
// buffer.
size_t next_candidate(const uint8_t* bytes, size_t from, size_t end)
{
#if PMCONF_SSE2_SEARCH
    // 64 places at a time for the marker's "B!": one pair of bytes in 65536
    // random ones passes, where a search for the single byte would stop every 256.
    const __m128i want_first = _mm_set1_epi8(static_cast<char>(marker_byte(filter_index)));
    const __m128i want_second = _mm_set1_epi8(static_cast<char>(marker_byte(filter_index + 1)));
    auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)); };
    auto pairs = [&](size_t at) {
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(load(at), want_first), _mm_cmpeq_epi8(load(at + 1), want_second))));
    };
    while (end - from >= 64) {
        __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(load(from), want_first), _mm_cmpeq_epi8(load(from + 16), want_first)),
            _mm_or_si128(_mm_cmpeq_epi8(load(from + 32), want_first), _mm_cmpeq_epi8(load(from + 48), want_first)));
        if (_mm_movemask_epi8(any) != 0) {
            uint64_t mask = static_cast<uint64_t>(pairs(from)) | static_cast<uint64_t>(pairs(from + 16)) << 16 |
                            static_cast<uint64_t>(pairs(from + 32)) << 32 |
                            static_cast<uint64_t>(pairs(from + 48)) << 48;
            if (mask != 0) return from + static_cast<size_t>(__builtin_ctzll(mask));
        }
        from += 64;
    }
    while (from < end) {
        const void* hit = memchr(bytes + from, marker_byte(filter_index), end - from);
        if (hit == nullptr) return end;
        size_t i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes);
        if (bytes[i + 1] == marker_byte(filter_index + 1)) return i;
        from = i + 1;
    }
    return end;
#else
    // One byte looked at in twelve where the bytes are foreign to the marker.
    // The skip of a 'B' is 0, so that four steps can go without a test: at
    // most 4 x 12 bytes on, the place stands still on the first 'B' it met.
    const uint8_t* shift = skip_table.shift;
    constexpr size_t longest_step = filter_index + 1;
    while (end - from >= 4 * longest_step) {
        from += shift[bytes[from]];
        from += shift[bytes[from]];
        from += shift[bytes[from]];
        from += shift[bytes[from]];
        if (shift[bytes[from]] == 0) return from;
    }
    while (from < end) {
        if (shift[bytes[from]] == 0) return from;
        from += shift[bytes[from]];
    }
    return end;
#endif
}

// True when no beginning of the marker (1 to 13 bytes) ends just before
// bytes[j], so that the machine is idle there whatever came before. Bytes before
// index 0 are unknown and may hold one.
bool machine_surely_idle(const uint8_t* bytes, size_t j)
{
    for (size_t k = 1; k < static_cast<size_t>(database_marker_length); ++k) {
        if (k > j) return false;
        if (bytes[j - 1] == marker_byte(static_cast<int>(k - 1)) && memcmp(bytes + j - k, database_marker, k) == 0)
            return false;
    }
    return true;
}

}  // namespace

bool search_marker(FILE* file, long length, uint8_t* block, size_t block_size, long& behind_marker)
{
    // The file was just opened: the first block starts at offset 0.
    if (block_size < fast_search_min_block) return search_from(file, 0, 0, length, block, block_size, behind_marker);

    long block_position = 0;  // file offset of block[0]
    size_t filled = 0;
    long known_position = 0;          // the machine's state is known here (the last candidate)...
    int known_matched = 0;            // ...and is this
    long next_filter = filter_index;  // first offset not yet looked at for "B!"
    for (;;) {
        // The last bytes of the block stay in front of the next one, so that a
        // marker across the boundary stands whole in the buffer.
        size_t keep = filled < history ? filled : history;
        memmove(block, block + filled - keep, keep);
        block_position += static_cast<long>(filled - keep);
        long read_position = block_position + static_cast<long>(keep);
        if (read_position >= length) return false;
        size_t want = block_size - keep;
        if (length - read_position < static_cast<long>(want)) want = static_cast<size_t>(length - read_position);
        size_t got = fread(block + keep, 1, want, file);
        if (got == 0) return false;
        filled = keep + got;

        // A 'B' is looked at once the two bytes behind it are in the buffer.
        const long filter_end = block_position + static_cast<long>(filled) -
                                (database_marker_length - filter_index - 1);
        while (next_filter < filter_end) {
            size_t end = static_cast<size_t>(filter_end - block_position);
            size_t b = next_candidate(block, static_cast<size_t>(next_filter - block_position), end);
            next_filter = block_position + static_cast<long>(b);
            if (b == end) break;
            ++next_filter;
            size_t start = b - filter_index;  // in the buffer, thanks to `history`
            if (memcmp(block + start, database_marker, database_marker_length) != 0) continue;

            // The machine's state at the candidate: run it from the nearest place
            // where it is surely idle, or from the last candidate.
            bool known_in_block = known_position >= block_position;
            size_t known = known_in_block ? static_cast<size_t>(known_position - block_position) : 0;
            size_t j = start;
            while (j > known && !machine_surely_idle(block, j)) --j;
            int matched = 0;
            if (j == known && !machine_surely_idle(block, j)) {
                if (!known_in_block) {
                    // What decides lies before the buffer: the machine is run
                    // again over the file from where its state is known.
                    if (fseek(file, known_position, SEEK_SET) != 0) return false;
                    return search_from(file, known_position, known_matched, length, block, block_size, behind_marker);
                }
                matched = known_matched;
            }
            size_t at;
            if (run_marker_machine(block + j, start - j, matched, at)) {
                behind_marker = block_position + static_cast<long>(j + at);
                return true;
            }
            if (matched == 0) {  // idle at the marker's first byte: it is taken
                behind_marker = block_position + static_cast<long>(start) + database_marker_length;
                return true;
            }
            known_position = block_position + static_cast<long>(start);
            known_matched = matched;
        }
    }
}

long file_length(FILE* file)
{
    if (fseek(file, 0, SEEK_END) != 0) return -1;
    long length = ftell(file);
    if (fseek(file, 0, SEEK_SET) != 0) return -1;
    return length;
}

bool find_database(FILE* file, long& behind_marker)
{
    // The search ends at the file's length: a device or a pipe named as the kernel
    // file has none that can be measured, and holds no database instead of being
    // read for ever.
    long length = file_length(file);
    if (length <= 0) return false;
    uint8_t* block = static_cast<uint8_t*>(malloc(large_search_block));
    if (block == nullptr) return search_marker(file, length, small_block, small_search_block, behind_marker);
    bool found = search_marker(file, length, block, large_search_block, behind_marker);
    free(block);
    return found;
}

TableStatus read_database(FILE* file, long behind_marker, KernelDatabase& db)
{
    db.file = file;
    db.table = MachineTable{};
    db.count = 0;
    db.table_offset = behind_marker + 2;

    uint8_t count_bytes[2];
    if (fseek(file, behind_marker, SEEK_SET) != 0 || fread(count_bytes, 1, 2, file) != 2) return TableStatus::truncated;
    int16_t count = static_cast<int16_t>(count_bytes[0] | (count_bytes[1] << 8));
    if (count == 0) return TableStatus::no_memory;
    if (count < 0 || count > database_max_count) {
        db.count = count;
        return TableStatus::bad_count;
    }

    MachineTable table;
    if (!table_allocate(table, count)) return TableStatus::no_memory;
    if (table_read(table, count, file) != static_cast<size_t>(count)) {
        table_release(table);
        return TableStatus::truncated;
    }
    db.table = table;
    db.count = count;
    return TableStatus::read;
}

bool reread_database(FILE* file, long behind_marker, KernelDatabase& db)
{
    db.table = MachineTable{};
    db.count = 0;
    char text[database_marker_length];
    if (behind_marker < database_marker_length || fseek(file, behind_marker - database_marker_length, SEEK_SET) != 0 ||
        fread(text, 1, sizeof text, file) != sizeof text || memcmp(text, database_marker, sizeof text) != 0)
        return false;
    if (read_database(file, behind_marker, db) == TableStatus::read) return true;
    db.count = 0;
    return false;
}

int lookup_entry(MachineTable table, int16_t count, uint32_t checksum)
{
    for (int i = 0; i < count; ++i) {
        MachineEntry slot = table_get(table, i);
        if (is_free_slot(slot) || slot.rom_checksum == checksum) return i;
    }
    return -1;
}

int find_checksum(MachineTable table, int16_t count, uint32_t checksum)
{
    for (int i = 0; i < count; ++i) {
        if (table_get(table, i).rom_checksum == checksum) return i;
    }
    return -1;
}

void place_entry(MachineTable table, int index, const MachineEntry& entry, EntryPart part)
{
    MachineEntry slot = table_get(table, index);
    size_t bytes = part == EntryPart::whole ? sizeof slot : offsetof(MachineEntry, reserved_byte);
    memcpy(&slot, &entry, bytes);
    table_put(table, index, slot);
}

WriteStatus write_table(FILE* out, KernelDatabase& db)
{
    if (fseek(db.file, db.table_offset, SEEK_SET) != 0) {
        fprintf(out, "\nPMCONF: seek error %d\n", errno);
        return WriteStatus::seek_failed;
    }
    // The table must be in the file before the copy file is written: a run that
    // ends after that finds its entry there.
    size_t count = static_cast<size_t>(db.count);
    errno = 0;
    if (table_write(db.table, db.count, db.file) != count || !flush_to_medium(db.file)) {
        fprintf(out, "\nPMCONF: write error %d\n", errno);
        return WriteStatus::write_failed;
    }
    return WriteStatus::written;
}

WriteStatus close_kernel(FILE* out, KernelDatabase& db)
{
    FILE* file = db.file;
    db.file = nullptr;
    if (file != nullptr && fclose(file) != 0) {
        fprintf(out, "\nPMCONF: error closing PMCORE: %d\n", errno);
        return WriteStatus::close_failed;
    }
    return WriteStatus::written;
}

}  // namespace pmconf
