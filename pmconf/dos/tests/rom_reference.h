// The BIOS checksum and identification text computed on the host over a dump of
// the ROM segment F000h, written from the algorithms' descriptions and not from
// pmconf's code, so that the DOS program's results can be checked against them.
#pragma once

#include <cstdint>
#include <string>

namespace dostest {

// rom: the 65536 bytes of segment F000h.
uint32_t reference_checksum(const std::string& rom);
std::string reference_bios_id(const std::string& rom);

}  // namespace dostest
