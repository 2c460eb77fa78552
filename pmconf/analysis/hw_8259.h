// The mask registers of the two 8259 interrupt controllers, and the one way the
// analysis reads and writes them: the master first, an I/O pause after each write.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"

namespace pmconf {

enum : uint16_t { pic_master_mask = 0x21, pic_slave_mask = 0xA1 };

// The master's mask in the high byte, the slave's in the low byte.
inline uint16_t read_pic_masks(PortServices& ports)
{
    uint16_t master = ports.port_in(pic_master_mask);
    uint16_t slave = ports.port_in(pic_slave_mask);
    return static_cast<uint16_t>(master << 8 | slave);
}

inline void write_pic_masks(PortServices& ports, uint16_t masks)
{
    ports.port_out_and_pause(pic_master_mask, static_cast<uint8_t>(masks >> 8), 3);
    ports.port_out_and_pause(pic_slave_mask, static_cast<uint8_t>(masks), 3);
}

constexpr uint16_t pic_all_lines_masked = 0xFFFF;

}  // namespace pmconf
