// The search of the BIOS ROM for its identification text.
#include "bios_id.h"

namespace pmconf {

namespace {

constexpr uint16_t search_start = 0x8000;
constexpr uint16_t search_last = 0xFFFE;  // the searched area ends one byte below the megabyte's end
constexpr uint16_t rom_last = 0xFFFF;     // the last byte below the end of the first megabyte

const char* const id_needles[] = {
    "Version", "version", "BIOSIBM", "Phoenix", "Award", "AMI",
    "CHIPS", "DTK", "Copyright", "COPYRIGHT", "",
};

bool printable(uint8_t c)
{
    return c >= 0x20 && c <= 0x7E;
}

// Where the needle first begins in the zero-terminated string at start (which
// ends at a zero byte or after the searched area's last byte); false when it is
// not there.
// end receives the offset behind the string.
bool find_in_string(RomBytes& rom, uint16_t start, const char* needle, uint32_t& found, uint32_t& end)
{
    uint32_t stop = start;
    while (stop <= search_last && rom.at(static_cast<uint16_t>(stop)) != 0)
        ++stop;
    end = stop;

    uint32_t needle_length = 0;
    while (needle[needle_length] != '\0')
        ++needle_length;
    for (uint32_t at = start; at + needle_length <= stop; ++at) {
        uint32_t k = 0;
        while (k < needle_length && rom.at(static_cast<uint16_t>(at + k)) == static_cast<uint8_t>(needle[k]))
            ++k;
        if (k == needle_length) {
            found = at;
            return true;
        }
    }
    return false;
}

}  // namespace

void search_rom(RomBytes& rom, const char* needle, char buffer[bios_id_max + 1])
{
    buffer[0] = '\0';
    uint32_t position = search_start;
    while (position <= search_last) {
        uint32_t found;
        uint32_t end;
        if (find_in_string(rom, static_cast<uint16_t>(position), needle, found, end)) {
            // The whole run of printable characters around the hit, which may begin
            // below the searched area.
            uint32_t from = found;
            while (from > 0 && printable(rom.at(static_cast<uint16_t>(from - 1))))
                --from;
            int length = 0;
            while (length < bios_id_max && from + length <= rom_last) {
                uint8_t c = rom.at(static_cast<uint16_t>(from + length));
                if (!printable(c))
                    break;
                buffer[length++] = static_cast<char>(c);
            }
            buffer[length] = '\0';
            return;
        }
        position = end > position ? end : position + 1;
    }
}

void find_bios_id(RomBytes& rom, char buffer[bios_id_max + 1])
{
    buffer[0] = '\0';
    for (int i = 0; id_needles[i][0] != '\0' && buffer[0] == '\0'; ++i)
        search_rom(rom, id_needles[i], buffer);
}

}  // namespace pmconf
