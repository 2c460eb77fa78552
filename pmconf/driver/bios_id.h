// The BIOS identification text: the run of printable characters around the first
// of a list of well-known words found in the upper 32 KB of the BIOS ROM.
#pragma once

#include <stdint.h>

namespace pmconf {

// Bytes of the ROM segment F000h, by offset. The driver reads the machine's ROM
// through it; tests give it small ROM images.
class RomBytes {
public:
    // count bytes from offset on; offset + count <= 10000h.
    virtual void read(uint16_t offset, uint8_t* out, uint16_t count) = 0;
    // The first offset p in from..last - length + 1 at which needle's length
    // bytes lie, else 10000h, when the reader serves that search itself (true);
    // false leaves it to search_rom's own loop. 1 <= length, last < FFFFh.
    virtual bool serve_search(uint16_t from, uint16_t last, const uint8_t* needle, uint16_t length, uint32_t& found);

protected:
    ~RomBytes() = default;
};

inline bool RomBytes::serve_search(uint16_t, uint16_t, const uint8_t*, uint16_t, uint32_t&) { return false; }

constexpr int bios_id_max = 80;

// One search of offsets 8000h to FFFEh for needle (a needle ending at FFFFh is
// not found); buffer receives the text found (at most bios_id_max characters)
// or is left empty. The run of printable characters around a hit may reach
// beyond the area, back to 0000h and on to FFFFh.
void search_rom(RomBytes& rom, const char* needle, char buffer[bios_id_max + 1]);

// Tries the needles "Version", "version", ... "COPYRIGHT" in order until one is found.
void find_bios_id(RomBytes& rom, char buffer[bios_id_max + 1]);

}  // namespace pmconf
