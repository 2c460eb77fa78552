// The system BIOS ROM and the Touchdown ROM's switch: the addresses the analysis
// reads there, named once.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"

namespace pmconf {

constexpr uint16_t bios_rom_segment = 0xF000;
constexpr uint16_t reset_jump_offset = 0xFFF1;  // F000:FFF0h holds the far jump of the reset
constexpr uint16_t bios_date_offset = 0xFFF5;   // the BIOS date, "MM/DD/YY"

// The Touchdown ROM: reading these words in this order switches it, so that a
// word near the reset (touchdown_probe_offset) changes and the reset lands in
// the RAM at touchdown_ram_segment, where the analysis can patch it.
constexpr uint16_t touchdown_switch_reads[4] = {0x8000, 0xE000, 0x8000, 0xE000};
constexpr uint16_t touchdown_probe_offset = 0xFFF4;
constexpr uint16_t touchdown_ram_segment = 0x7000;

// The switching reads, through `rom` (the ROM's segment, or a selector of it).
inline void switch_touchdown_rom(MemoryServices& memory, uint16_t rom)
{
    for (uint16_t offset : touchdown_switch_reads) memory.read_word(FarPointer{offset, rom});
}

}  // namespace pmconf
