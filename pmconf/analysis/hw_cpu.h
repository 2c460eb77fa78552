// The processor's own bits that the analysis and the DOS tools look at: the
// machine status word's protection enable and the FLAGS of a return.
#pragma once

#include <stdint.h>

namespace pmconf {

enum : uint16_t {
    msw_protection_enable = 0x0001,  // set: protected mode
    flags_interrupt = 0x0200,
    flags_direction = 0x0400,
};

}  // namespace pmconf
