// The search of the BIOS ROM for its identification text.
#include "driver/bios_id.h"

#include <string.h>

namespace pmconf {

namespace {

constexpr uint16_t search_start = 0x8000;
constexpr uint16_t search_last = 0xFFFE;   // the last byte a needle may occupy
constexpr uint32_t segment_end = 0x10000;  // the text around a hit stops here at the latest
constexpr uint32_t not_found = 0x10000;

const char* const id_needles[] = {
    "Version", "version", "BIOSIBM", "Phoenix", "Award", "AMI", "CHIPS", "DTK", "Copyright", "COPYRIGHT", "",
};

// The ROM is read in blocks of this size, each overlapping the one before by
// a needle's length less one.
constexpr uint16_t search_block = 512;

bool printable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

// The whole run of printable characters around the hit at `found`, which may
// begin below the searched area, cut to bios_id_max characters.
void take_text(RomBytes& rom, uint32_t found, char buffer[bios_id_max + 1])
{
    uint32_t from = found;
    uint8_t c;
    while (from > 0) {
        rom.read(static_cast<uint16_t>(from - 1), &c, 1);
        if (!printable(c)) break;
        --from;
    }
    uint8_t text[bios_id_max];
    uint32_t available = segment_end - from < bios_id_max ? segment_end - from : bios_id_max;
    rom.read(static_cast<uint16_t>(from), text, static_cast<uint16_t>(available));
    uint32_t length = 0;
    while (length < available && printable(text[length])) {
        buffer[length] = static_cast<char>(text[length]);
        ++length;
    }
    buffer[length] = '\0';
}

// The first offset in the area at which the needle lies whole, else
// not_found. The area is read block by block.
uint32_t first_occurrence(RomBytes& rom, const uint8_t* needle, uint32_t length)
{
    uint16_t skip[256];
    for (uint16_t& shift : skip) shift = static_cast<uint16_t>(length);
    for (uint32_t k = 0; k + 1 < length; ++k) skip[needle[k]] = static_cast<uint16_t>(length - 1 - k);
    const uint8_t last = needle[length - 1];
    uint8_t block[search_block];
    for (uint32_t base = search_start; base + length - 1 <= search_last; base += search_block - (length - 1)) {
        uint32_t count = search_last + 1 - base < search_block ? search_last + 1 - base : search_block;
        rom.read(static_cast<uint16_t>(base), block, static_cast<uint16_t>(count));
        // Places at which the whole needle lies in the block, tried with
        // Horspool's skips: the byte under the needle's last one says how far
        // on the needle can be at the nearest.
        const uint32_t places = count - length + 1;
        for (uint32_t at = 0; at < places; at += skip[block[at + length - 1]]) {
            if (block[at + length - 1] == last && memcmp(block + at, needle, length - 1) == 0) return base + at;
        }
    }
    return not_found;
}

}  // namespace

void search_rom(RomBytes& rom, const char* needle, char buffer[bios_id_max + 1])
{
    // The area is a row of zero-terminated strings, each searched for the needle
    // in turn; as the needle holds no zero byte, that finds its first occurrence
    // in the area. A reader may serve that search itself.
    buffer[0] = '\0';
    const uint32_t length = static_cast<uint32_t>(strlen(needle));
    if (length == 0 || length > search_block) return;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(needle);
    uint32_t found = not_found;
    if (!rom.serve_search(search_start, search_last, bytes, static_cast<uint16_t>(length), found))
        found = first_occurrence(rom, bytes, length);
    if (found != not_found) take_text(rom, found, buffer);
}

void find_bios_id(RomBytes& rom, char buffer[bios_id_max + 1])
{
    buffer[0] = '\0';
    for (int i = 0; id_needles[i][0] != '\0' && buffer[0] == '\0'; ++i) search_rom(rom, id_needles[i], buffer);
}

}  // namespace pmconf
