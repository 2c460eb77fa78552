// The machine database as the driver holds it in memory: count slots of 16
// bytes, for the whole run. The Linux build keeps a plain array from malloc. The
// DOS build (PMCONF_FAR_TABLE) keeps it in a DOS memory block of its own, one
// paragraph per slot, because the 64 KB data segment cannot hold every count
// the format allows; its slots are copied in and out with far accesses
// (dos/binding/far_table.cpp). The driver reaches the slots only through
// these functions.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "entry/machine_entry.h"

namespace pmconf {

#ifdef PMCONF_FAR_TABLE

struct MachineTable {
    uint16_t segment = 0;  // of slot 0; 0 while nothing is allocated
};

#else

using MachineTable = MachineEntry*;

#endif

// False when count is not positive or the memory is not there.
bool table_allocate(MachineTable& table, int16_t count);
void table_release(MachineTable& table);  // nothing allocated: nothing to do
MachineEntry table_get(MachineTable table, int index);
void table_put(MachineTable table, int index, const MachineEntry& entry);
// count slots from or to the file's position: the number of whole slots moved.
size_t table_read(MachineTable table, int16_t count, FILE* file);
size_t table_write(MachineTable table, int16_t count, FILE* file);

#ifndef PMCONF_FAR_TABLE

inline bool table_allocate(MachineTable& table, int16_t count)
{
    table = count > 0 ? static_cast<MachineEntry*>(malloc(static_cast<size_t>(count) * sizeof(MachineEntry))) : nullptr;
    return table != nullptr;
}

inline void table_release(MachineTable& table)
{
    free(table);
    table = nullptr;
}

inline MachineEntry table_get(MachineTable table, int index) { return table[index]; }

inline void table_put(MachineTable table, int index, const MachineEntry& entry) { table[index] = entry; }

inline size_t table_read(MachineTable table, int16_t count, FILE* file)
{
    return fread(table, sizeof(MachineEntry), static_cast<size_t>(count), file);
}

inline size_t table_write(MachineTable table, int16_t count, FILE* file)
{
    return fwrite(table, sizeof(MachineEntry), static_cast<size_t>(count), file);
}

#endif

}  // namespace pmconf
