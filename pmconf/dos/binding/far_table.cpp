// The driver's database table on DOS: a DOS memory block of its own, outside the
// data segment, one paragraph per slot, so that slot i lies at offset 0 of
// segment + i. Slots and file blocks are copied between it and the data segment
// with string moves through a segment register.
#include "driver/machine_table.h"

#include "dos/binding/far_copy.h"
#include "platform/dosrt/dos.h"

namespace pmconf {

namespace {

constexpr uint16_t slot_paragraphs = sizeof(MachineEntry) / 16;
static_assert(sizeof(MachineEntry) == 16, "one slot per paragraph");

// The file is read and written through the data segment in pieces of this many
// slots.
constexpr int16_t piece_slots = 64;
MachineEntry piece[piece_slots];

uint16_t segment_of(MachineTable table, int index)
{
    return static_cast<uint16_t>(table.segment + index * slot_paragraphs);
}

}  // namespace

bool table_allocate(MachineTable& table, int16_t count)
{
    table.segment = 0;
    if (count <= 0) return false;
    uint16_t segment;
    if (!dos::allocate_block(static_cast<uint16_t>(count * slot_paragraphs), segment)) return false;
    table.segment = segment;
    return true;
}

void table_release(MachineTable& table)
{
    if (table.segment != 0) dos::release_block(table.segment);
    table.segment = 0;
}

MachineEntry table_get(MachineTable table, int index)
{
    MachineEntry entry;
    copy_from_far(&entry, FarPointer{0, segment_of(table, index)}, sizeof entry);
    return entry;
}

void table_put(MachineTable table, int index, const MachineEntry& entry)
{
    copy_to_far(FarPointer{0, segment_of(table, index)}, &entry, sizeof entry);
}

size_t table_read(MachineTable table, int16_t count, FILE* file)
{
    int16_t done = 0;
    while (done < count) {
        int16_t want = count - done < piece_slots ? static_cast<int16_t>(count - done) : piece_slots;
        size_t got = fread(piece, sizeof(MachineEntry), static_cast<size_t>(want), file);
        copy_to_far(FarPointer{0, segment_of(table, done)}, piece, static_cast<uint16_t>(got * sizeof(MachineEntry)));
        done = static_cast<int16_t>(done + static_cast<int16_t>(got));
        if (got != static_cast<size_t>(want)) break;
    }
    return static_cast<size_t>(done);
}

size_t table_write(MachineTable table, int16_t count, FILE* file)
{
    int16_t done = 0;
    while (done < count) {
        int16_t want = count - done < piece_slots ? static_cast<int16_t>(count - done) : piece_slots;
        copy_from_far(piece, FarPointer{0, segment_of(table, done)},
                      static_cast<uint16_t>(want * sizeof(MachineEntry)));
        size_t put = fwrite(piece, sizeof(MachineEntry), static_cast<size_t>(want), file);
        done = static_cast<int16_t>(done + static_cast<int16_t>(put));
        if (put != static_cast<size_t>(want)) break;
    }
    return static_cast<size_t>(done);
}

}  // namespace pmconf
