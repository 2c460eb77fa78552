// Memory above conventional memory: the ROM, the A20 gate, the end of the RAM.
#include "memory.h"

namespace simpc {

uint8_t PhysicalMemory::read_above(uint32_t address)
{
    if (address >= BiosRom::base && address < one_megabyte)  // the ROM, below A20's reach
        return rom_.read(static_cast<uint16_t>(address));
    uint32_t a = decode(address);
    if (a >= BiosRom::base && a < one_megabyte) return rom_.read(static_cast<uint16_t>(a));
    return a < size_ ? ram_[a] : 0xFF;
}

void PhysicalMemory::write_above(uint32_t address, uint8_t value)
{
    uint32_t a = decode(address);
    if (a >= BiosRom::base && a < one_megabyte) return;
    if (a < size_) ram_[a] = value;
}

}  // namespace simpc
