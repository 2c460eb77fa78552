// Opening the kernel file, the marker search, the table read, the lookup and the
// in-place write-back.
#include "kernel_db.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace pmconf {

const char database_marker[] = "!!MACHINE_DB!!";

OpenStatus open_kernel(const char* name, FILE*& file)
{
    errno = 0;
    file = fopen(name, "r+b");
    if (file != nullptr)
        return OpenStatus::opened;
    switch (errno) {
    case ENOENT:
#ifdef ENOTDIR
    case ENOTDIR:  // a part of the path is no directory: the path does not exist
#endif
        return OpenStatus::not_found;
    case EACCES:
#ifdef EPERM
    case EPERM:
#endif
#ifdef EROFS
    case EROFS:    // read-only medium, as a file marked read-only
#endif
#ifdef ETXTBSY
    case ETXTBSY:  // a program being run cannot be written
#endif
#ifdef EISDIR
    case EISDIR:   // a directory cannot be opened as a file
#endif
        return OpenStatus::access_denied;
    default:
        return OpenStatus::other;
    }
}

namespace {

// The search reads the file in blocks; only its speed depends on their size. The
// large block is borrowed from the heap for the search alone; without it the
// search goes on in small blocks.
constexpr size_t large_search_block = 16384;
constexpr size_t small_search_block = 256;
uint8_t small_block[small_search_block];

// Index of the first '!' at or after i, or n: a word at a time, then bytewise.
size_t skip_to_marker_start(const uint8_t* block, size_t i, size_t n)
{
    using Word = unsigned long;
    const Word ones = static_cast<Word>(~static_cast<Word>(0)) / 0xFF;  // 01h in every byte
    const Word highs = ones * 0x80;
    const Word pattern = ones * static_cast<uint8_t>(database_marker[0]);
    while (i + sizeof(Word) <= n) {
        Word w;
        memcpy(&w, block + i, sizeof w);
        w ^= pattern;                         // a zero byte where the block holds '!'
        if (((w - ones) & ~w & highs) != 0)
            break;
        i += sizeof(Word);
    }
    while (i < n && block[i] != static_cast<uint8_t>(database_marker[0]))
        ++i;
    return i;
}

}  // namespace

bool search_marker(FILE* file, long length, uint8_t* block, size_t block_size, long& behind_marker)
{
    // The match position carries over from block to block. A byte that breaks a
    // partial match is not compared with the marker's first character again, so
    // "!!!MACHINE_DB!!" holds no marker; with no partial match under way only a
    // '!' can start one, and the bytes up to the next '!' are skipped at once.
    long position = 0;  // of the block's first byte: the file was just opened
    int matched = 0;
    while (position < length) {
        size_t want = block_size;
        if (length - position < static_cast<long>(want))
            want = static_cast<size_t>(length - position);
        size_t got = fread(block, 1, want, file);
        if (got == 0)
            return false;
        size_t i = 0;
        while (i < got) {
            if (matched == 0) {
                i = skip_to_marker_start(block, i, got);
                if (i == got)
                    break;
            }
            if (block[i] == static_cast<uint8_t>(database_marker[matched])) {
                ++matched;
                ++i;
                if (matched == database_marker_length) {
                    behind_marker = position + static_cast<long>(i);
                    return true;
                }
            } else {
                matched = 0;
                ++i;
            }
        }
        position += static_cast<long>(got);
    }
    return false;
}

long file_length(FILE* file)
{
    if (fseek(file, 0, SEEK_END) != 0)
        return -1;
    long length = ftell(file);
    if (fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return length;
}

bool find_database(FILE* file, long& behind_marker)
{
    // The search ends at the file's length: a device or a pipe named as the kernel
    // file has none that can be measured, and holds no database instead of being
    // read for ever.
    long length = file_length(file);
    if (length <= 0)
        return false;
    uint8_t* block = static_cast<uint8_t*>(malloc(large_search_block));
    if (block == nullptr)
        return search_marker(file, length, small_block, small_search_block, behind_marker);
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
    if (fseek(file, behind_marker, SEEK_SET) != 0 || fread(count_bytes, 1, 2, file) != 2)
        return TableStatus::truncated;
    int16_t count = static_cast<int16_t>(count_bytes[0] | (count_bytes[1] << 8));
    if (count == 0)
        return TableStatus::no_memory;
    if (count < 0 || count > database_max_count) {
        db.count = count;
        return TableStatus::bad_count;
    }

    MachineTable table;
    if (!table_allocate(table, count))
        return TableStatus::no_memory;
    if (table_read(table, count, file) != static_cast<size_t>(count)) {
        table_release(table);
        return TableStatus::truncated;
    }
    db.table = table;
    db.count = count;
    return TableStatus::read;
}

int lookup_entry(MachineTable table, int16_t count, uint32_t checksum)
{
    for (int i = 0; i < count; ++i) {
        MachineEntry slot = table_get(table, i);
        if (slot.a20_enable_method == 0 || slot.rom_checksum == checksum)
            return i;
    }
    return -1;
}

int find_checksum(MachineTable table, int16_t count, uint32_t checksum)
{
    for (int i = 0; i < count; ++i) {
        if (table_get(table, i).rom_checksum == checksum)
            return i;
    }
    return -1;
}

WriteStatus write_database(KernelDatabase& db)
{
    WriteStatus status = WriteStatus::written;
    if (fseek(db.file, db.table_offset, SEEK_SET) != 0) {
        printf("\nPMCONF: seek error %d\n", errno);
        status = WriteStatus::seek_failed;
    } else {
        size_t count = static_cast<size_t>(db.count);
        errno = 0;
        if (table_write(db.table, db.count, db.file) != count) {
            printf("\nPMCONF: write error %d\n", errno);
            status = WriteStatus::write_failed;
        }
    }
    FILE* file = db.file;
    db.file = nullptr;
    if (fclose(file) != 0) {
        printf("\nPMCONF: error closing PMCORE: %d\n", errno);
        return WriteStatus::close_failed;
    }
    return status;
}

}  // namespace pmconf
