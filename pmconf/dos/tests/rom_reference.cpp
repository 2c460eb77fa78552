// Host reference of the BIOS checksum and identification text (rom_reference.h).
#include "dos/tests/rom_reference.h"

#include <cstring>

namespace dostest {

// Computes two values from offset 8000h up: a 32-bit rolling sum of little-endian words, and the
// printable text around an identifying word. Both index the dump by ROM offset, so it must hold
// all 65536 bytes.
uint32_t reference_checksum(const std::string& rom)
{
    uint32_t s = 0;
    for (size_t at = 0x8000; at < 0x10000; at += 2) {
        uint32_t bit15 = (s >> 15) & 1;
        // Bit 15 is copied to bit 0 and also moves up into bit 16: 8000h becomes 10001h before the
        // word is added.
        s = (s << 1) | bit15;
        s += static_cast<uint8_t>(rom[at]) | static_cast<uint32_t>(static_cast<uint8_t>(rom[at + 1])) << 8;
    }
    return s;
}

std::string reference_bios_id(const std::string& rom)
{
    auto printable = [&](size_t at) {
        auto c = static_cast<uint8_t>(rom[at]);
        return c >= 0x20 && c <= 0x7E;
    };
    for (const char* needle :
         {"Version", "version", "BIOSIBM", "Phoenix", "Award", "AMI", "CHIPS", "DTK", "Copyright", "COPYRIGHT"}) {
        size_t position = 0x8000;
        while (position < 0xFFFF) {
            size_t end = position;
            while (end < 0xFFFF && rom[end] != '\0') ++end;
            std::string text = rom.substr(position, end - position);
            size_t hit = text.find(needle);
            if (hit != std::string::npos) {
                size_t from = position + hit;
                while (from > 0 && printable(from - 1)) --from;
                std::string id;
                while (id.size() < 80 && from + id.size() < 0x10000 && printable(from + id.size()))
                    id += rom[from + id.size()];
                return id;
            }
            position = rom[position] == '\0' ? position + 1 : end;
        }
    }
    return "";
}

}  // namespace dostest
