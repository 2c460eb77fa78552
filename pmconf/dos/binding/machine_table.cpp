// The driver's database table on DOS: a DOS memory block of its own, outside the
// data segment, one paragraph per slot, so that slot i lies at offset 0 of
// segment + i. Slots and file blocks are copied between it and the data segment
// with string moves through a segment register.
#include "driver/machine_table.h"

#include "dos/runtime/dos.h"

namespace pmconf {

namespace {

constexpr uint16_t slot_paragraphs = sizeof(MachineEntry) / 16;
static_assert(sizeof(MachineEntry) == 16, "one slot per paragraph");

// The file is read and written through the data segment in pieces of this many
// slots.
constexpr int16_t piece_slots = 64;
MachineEntry piece[piece_slots];

uint32_t offset_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

uint16_t segment_of(MachineTable table, int index)
{
    return static_cast<uint16_t>(table.segment + index * slot_paragraphs);
}

// n bytes from segment:0 to the data segment.
void copy_from_block(void* to, uint16_t segment, uint16_t n)
{
    uint32_t source = 0;
    uint32_t target = offset_of(to);
    uint32_t count = n;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w3, %%ds\n\t"
        "cld\n\t"
        "rep movsb\n\t"
        "popw %%ds"
        : "+S"(source), "+D"(target), "+c"(count)
        : "r"(segment)
        : "memory");
}

// n bytes from the data segment to segment:0.
void copy_to_block(uint16_t segment, const void* from, uint16_t n)
{
    uint32_t source = offset_of(from);
    uint32_t target = 0;
    uint32_t count = n;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "cld\n\t"
        "rep movsb\n\t"
        "popw %%es"
        : "+S"(source), "+D"(target), "+c"(count)
        : "r"(segment)
        : "memory");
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
    copy_from_block(&entry, segment_of(table, index), sizeof entry);
    return entry;
}

void table_put(MachineTable table, int index, const MachineEntry& entry)
{
    copy_to_block(segment_of(table, index), &entry, sizeof entry);
}

size_t table_read(MachineTable table, int16_t count, FILE* file)
{
    int16_t done = 0;
    while (done < count) {
        int16_t want = count - done < piece_slots ? static_cast<int16_t>(count - done) : piece_slots;
        size_t got = fread(piece, sizeof(MachineEntry), static_cast<size_t>(want), file);
        copy_to_block(segment_of(table, done), piece, static_cast<uint16_t>(got * sizeof(MachineEntry)));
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
        copy_from_block(piece, segment_of(table, done), static_cast<uint16_t>(want * sizeof(MachineEntry)));
        size_t put = fwrite(piece, sizeof(MachineEntry), static_cast<size_t>(want), file);
        done = static_cast<int16_t>(done + static_cast<int16_t>(put));
        if (put != static_cast<size_t>(want)) break;
    }
    return static_cast<size_t>(done);
}

}  // namespace pmconf
