// The BIOS ROM as the machine shows it at segment F000h, for the reads of the
// identification search (the driver, and BIOSID.EXE that times it).
#pragma once

#include <stdint.h>

#include "analysis/hw_rom.h"
#include "analysis/machine_services.h"
#include "driver/bios_id.h"

namespace pmconf {

class MachineRom final : public RomBytes {
public:
    explicit MachineRom(MemoryServices& memory) : memory_(memory) {}
    void read(uint16_t offset, uint8_t* out, uint16_t count) override
    {
        memory_.read_bytes(FarPointer{offset, bios_rom_segment}, out, count);
    }
    bool serve_search(uint16_t from, uint16_t last, const uint8_t* needle, uint16_t length, uint32_t& found) override
    {
        return memory_.serve_search(FarPointer{from, bios_rom_segment}, last, needle, length, found);
    }

private:
    MemoryServices& memory_;
};

}  // namespace pmconf
