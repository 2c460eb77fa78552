// The machine database inside the kernel file: a marker, a 16-bit slot count and
// that many MachineEntry slots, found by searching the file (marker_search.h),
// read whole, looked up by BIOS checksum and written back in place.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "driver/machine_table.h"
#include "driver/marker_search.h"
#include "driver/platform/user_files.h"
#include "entry/machine_entry.h"

namespace pmconf {

// The block of N x 16 bytes is sized in 16 bits.
constexpr int16_t database_max_count = 4095;

// Opens the kernel file for reading and writing, in binary mode: only a regular
// file that may be written (open_for_update).
OpenStatus open_kernel(const char* name, FILE*& file);

struct KernelDatabase {
    FILE* file;
    long table_offset;  // file offset of the first slot
    int16_t count;
    MachineTable table;  // count slots (table_allocate)
};

enum class TableStatus : uint8_t {
    read,
    no_memory,  // a count of 0 (an empty block) or a failed allocation
    bad_count,  // negative, or above database_max_count
    truncated,  // the file ends before the count or inside the table
};

// Reads the count and all slots behind the marker into db (file taken as given).
TableStatus read_database(FILE* file, long behind_marker, KernelDatabase& db);

// read_database at a place found before, when the marker, a usable count and
// the whole table are still there; false, db holding no table, otherwise.
bool reread_database(FILE* file, long behind_marker, KernelDatabase& db);

// The first slot that is free or carries checksum; -1 for none.
int lookup_entry(MachineTable table, int16_t count, uint32_t checksum);

// The first slot that carries checksum, free or not; -1 for none.
int find_checksum(MachineTable table, int16_t count, uint32_t checksum);

// Which bytes of an entry go into its slot: all 16 (an analysed entry), or the
// characteristic and the checksum, the slot keeping its last five bytes (-f).
enum class EntryPart : uint8_t { whole, characteristic_and_checksum };

void place_entry(MachineTable table, int index, const MachineEntry& entry, EntryPart part);

enum class WriteStatus : uint8_t { written, seek_failed, write_failed, close_failed };

// Writes the whole table back where it was read, through to the medium,
// printing the message of a failure to out; the file stays open. After a
// failed seek nothing is written.
WriteStatus write_table(FILE* out, KernelDatabase& db);

// Closes the kernel file (which also releases its lock), printing the message
// of a failure to out; none open is nothing to do.
WriteStatus close_kernel(FILE* out, KernelDatabase& db);

}  // namespace pmconf
