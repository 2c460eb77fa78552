// Fuzzes the kernel-file reader: marker search, count and table on an in-memory
// file; the search must agree with the byte-by-byte definition, and a table that
// was read must be the file's bytes behind the count.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "driver/kernel_db.h"

namespace {

// The marker search as the format defines it, one byte at a time: -1 for none.
long reference_search(const uint8_t* data, size_t size)
{
    int matched = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == static_cast<uint8_t>(pmconf::database_marker[matched])) {
            if (++matched == pmconf::database_marker_length) return static_cast<long>(i + 1);
        } else {
            matched = 0;
        }
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    long behind = -1;
    const bool found = pmconf::find_database(file, behind);
    const long expected = reference_search(data, size);
    if ((found ? behind : -1) != expected) __builtin_trap();
    // In small blocks too, so that the inputs reach across block boundaries.
    for (size_t block_size : {56, 61, 300}) {
        uint8_t block[300];
        long in_blocks = -1;
        if (std::fseek(file, 0, SEEK_SET) != 0) __builtin_trap();
        if (!pmconf::search_marker(file, static_cast<long>(size), block, block_size, in_blocks)) in_blocks = -1;
        if (in_blocks != expected) __builtin_trap();
    }
    if (found) {
        if (behind < 14 || static_cast<size_t>(behind) > size ||
            std::memcmp(data + behind - 14, pmconf::database_marker, 14) != 0)
            __builtin_trap();
        pmconf::KernelDatabase db;
        if (pmconf::read_database(file, behind, db) == pmconf::TableStatus::read) {
            size_t bytes = static_cast<size_t>(db.count) * 16;
            if (db.count <= 0 || db.count > pmconf::database_max_count ||
                static_cast<size_t>(db.table_offset) + bytes > size ||
                std::memcmp(db.table, data + db.table_offset, bytes) != 0)
                __builtin_trap();
            pmconf::lookup_entry(db.table, db.count, 0x12345678u);
            std::free(db.table);
        } else if (db.table != nullptr) {
            __builtin_trap();
        }
    }
    std::fclose(file);
    return 0;
}
