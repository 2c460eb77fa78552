// Opening the kernel file, the table read, the lookup and the in-place
// write-back.
#include "driver/kernel_db.h"

#include <errno.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

namespace pmconf {

OpenStatus open_kernel(const char* name, FILE*& file) { return open_for_update(name, file); }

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
