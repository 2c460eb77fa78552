// Copies between the data segment and any real-mode segment:offset, with one
// string move through a segment register (DS for reading, ES for writing).
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"

namespace pmconf {

inline uint32_t data_offset_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// n bytes from `from` to the data segment.
inline void copy_from_far(void* to, FarPointer from, uint16_t n)
{
    uint32_t source = from.offset;
    uint32_t target = data_offset_of(to);
    uint32_t count = n;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w3, %%ds\n\t"
        "cld\n\t"
        "rep movsb\n\t"
        "popw %%ds"
        : "+S"(source), "+D"(target), "+c"(count)
        : "r"(from.segment)
        : "memory");
}

// n bytes from the data segment to `to`.
inline void copy_to_far(FarPointer to, const void* from, uint16_t n)
{
    uint32_t source = data_offset_of(from);
    uint32_t target = to.offset;
    uint32_t count = n;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "cld\n\t"
        "rep movsb\n\t"
        "popw %%es"
        : "+S"(source), "+D"(target), "+c"(count)
        : "r"(to.segment)
        : "memory");
}

}  // namespace pmconf
