// Memory above conventional memory: the ROM, the RAM above 1 MB, the end of the RAM.
#include "simpc/memory.h"

namespace simpc {

uint8_t PhysicalMemory::read_above(uint32_t a)
{
    if (a < one_megabyte) return rom_.read(static_cast<uint16_t>(a));
    return a < size_ ? ram_[a] : 0xFF;
}

void PhysicalMemory::write_above(uint32_t a, uint8_t value)
{
    if (a >= one_megabyte && a < size_) ram_[a] = value;
}

}  // namespace simpc
