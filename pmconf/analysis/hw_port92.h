// System control port A (92h): the fast A20 gate and the processor reset line.
#pragma once

#include <stdint.h>

namespace pmconf {

enum : uint16_t { system_control_a = 0x92 };
enum : uint8_t {
    system_control_reset = 0x01,  // bit 0: a pulse on the processor's reset line
    system_control_a20 = 0x02,    // bit 1: A20 on
};

}  // namespace pmconf
