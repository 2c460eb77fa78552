// Physical memory: 1 MB, the extended memory above it reached through the A20
// line, and the BIOS ROM at F0000h-FFFFFh. Addresses beyond the installed
// memory read FFh and ignore writes; the ROM ignores writes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "simpc/a20_gate.h"
#include "simpc/bios_rom.h"

namespace simpc {

class PhysicalMemory {
public:
    static constexpr uint32_t one_megabyte = 0x100000;
    static constexpr uint32_t a20_bit = 0x100000;

    // The RAM starts zeroed; pages the machine never writes are never touched.
    PhysicalMemory(uint32_t extended_kb, const A20Gate& gate, BiosRom& rom)
        : size_(one_megabyte + extended_kb * 1024u), ram_(static_cast<uint8_t*>(std::calloc(size_, 1))), gate_(gate),
          rom_(rom)
    {
        if (!ram_) throw std::bad_alloc();
    }

    // The address that reaches the memory chips: bit 20 only while A20 is on,
    // and 24 address lines.
    uint32_t decode(uint32_t address) const { return address & gate_.address_mask(); }

    // Conventional memory (where an address above 1 MB wraps while A20 is off)
    // at once; the rest out of line.
    uint8_t read(uint32_t address)
    {
        uint32_t a = decode(address);
        if (a < BiosRom::base) return ram_[a];
        return read_above(a);
    }
    void write(uint32_t address, uint8_t value)
    {
        uint32_t a = decode(address);
        if (a < BiosRom::base)
            ram_[a] = value;
        else
            write_above(a, value);
    }
    // A decoded address above conventional memory: the ROM, the RAM above
    // 1 MB, the end of the installed memory.
    uint8_t read_above(uint32_t a);
    void write_above(uint32_t a, uint8_t value);
    // What a read would return, without the ROM's side effects.
    uint8_t peek(uint32_t address) const
    {
        if (address >= BiosRom::base && address < one_megabyte) return rom_.peek(static_cast<uint16_t>(address));
        uint32_t a = decode(address);
        if (a >= BiosRom::base && a < one_megabyte) return rom_.peek(static_cast<uint16_t>(a));
        return a < size_ ? ram_[a] : 0xFF;
    }
    const BiosRom& rom() const { return rom_; }
    // A word as two byte accesses; in conventional RAM at once.
    uint16_t read_word(uint32_t address)
    {
        if (const uint8_t* p = conventional(address, 2)) return static_cast<uint16_t>(p[0] | p[1] << 8);
        return static_cast<uint16_t>(read(address) | read(address + 1) << 8);
    }
    void write_word(uint32_t address, uint16_t value)
    {
        if (uint8_t* p = conventional(address, 2)) {
            p[0] = static_cast<uint8_t>(value);
            p[1] = static_cast<uint8_t>(value >> 8);
            return;
        }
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
    // The host's view of [address, address + length) when it lies in
    // conventional memory below the ROM, where A20 plays no part; else null.
    uint8_t* conventional(uint32_t address, uint32_t length)
    {
        return address < BiosRom::base && address + length <= BiosRom::base ? &ram_[address] : nullptr;
    }
    // `count` reads in a row from `address` on: inside the ROM at once, else
    // one by one.
    void read_block(uint32_t address, uint8_t* out, uint32_t count)
    {
        uint32_t a = decode(address);
        if ((address & 0xFFFFF) + count <= one_megabyte && a >= BiosRom::base && a < one_megabyte) {
            rom_.read_block(static_cast<uint16_t>(a), out, count);
            return;
        }
        for (uint32_t i = 0; i < count; ++i) out[i] = read(address + i);
    }
    // The `length` bytes from `address` as the processor reads them, when they
    // are plain RAM in a row (reading them has no side effect); else null.
    const uint8_t* plain_ram(uint32_t address, uint32_t length) const
    {
        if ((address & 0xFFFFF) + length > one_megabyte)
            return nullptr;  // A20 or the top of the address space between them
        uint32_t a = decode(address);
        if (a + length > size_ || (a + length > BiosRom::base && a < one_megabyte)) return nullptr;
        return &ram_[a];
    }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    uint32_t size_;
    std::unique_ptr<uint8_t[], Free> ram_;
    const A20Gate& gate_;
    BiosRom& rom_;
};

}  // namespace simpc
