// Physical memory: 1 MB, the extended memory above it reached through the A20
// line, and the BIOS ROM at F0000h-FFFFFh. Addresses beyond the installed
// memory read FFh and ignore writes; the ROM ignores writes.
#pragma once

#include <cstdint>
#include <vector>

#include "a20_gate.h"
#include "bios_rom.h"

namespace simpc {

class PhysicalMemory {
public:
    static constexpr uint32_t one_megabyte = 0x100000;
    static constexpr uint32_t a20_bit = 0x100000;

    PhysicalMemory(uint32_t extended_kb, const A20Gate& gate, BiosRom& rom)
        : ram_(one_megabyte + extended_kb * 1024u), gate_(gate), rom_(rom)
    {
    }

    // The address that reaches the memory chips: bit 20 only while A20 is on,
    // and 24 address lines.
    uint32_t decode(uint32_t address) const
    {
        address &= 0xFFFFFF;
        return gate_.enabled() ? address : address & ~a20_bit;
    }

    uint8_t read(uint32_t address)
    {
        uint32_t a = decode(address);
        if (a >= BiosRom::base && a < one_megabyte) return rom_.read(static_cast<uint16_t>(a));
        return a < ram_.size() ? ram_[a] : 0xFF;
    }
    // What a read would return, without the ROM's side effects.
    uint8_t peek(uint32_t address) const
    {
        uint32_t a = decode(address);
        if (a >= BiosRom::base && a < one_megabyte) return rom_.peek(static_cast<uint16_t>(a));
        return a < ram_.size() ? ram_[a] : 0xFF;
    }
    void write(uint32_t address, uint8_t value)
    {
        uint32_t a = decode(address);
        if (a >= BiosRom::base && a < one_megabyte) return;
        if (a < ram_.size()) ram_[a] = value;
    }
    uint16_t read_word(uint32_t address)
    {
        return static_cast<uint16_t>(read(address) | read(address + 1) << 8);
    }
    void write_word(uint32_t address, uint16_t value)
    {
        write(address, static_cast<uint8_t>(value));
        write(address + 1, static_cast<uint8_t>(value >> 8));
    }

    // The host's view of conventional memory below the ROM (for the program's
    // data segment); null when [address, address + length) leaves it.
    uint8_t* host(uint32_t address, uint32_t length)
    {
        if (address + length > BiosRom::base) return nullptr;
        return &ram_[address];
    }

private:
    std::vector<uint8_t> ram_;
    const A20Gate& gate_;
    BiosRom& rom_;
};

}  // namespace simpc
