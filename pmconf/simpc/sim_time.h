// Simulated time: every operation of the machine costs some, nothing sleeps.
#pragma once

#include <cstdint>

namespace simpc {

using Nanoseconds = uint64_t;

constexpr Nanoseconds microseconds(uint64_t us) { return us * 1000; }
constexpr Nanoseconds milliseconds(uint64_t ms) { return ms * 1000000; }

// Cycle counts of the instructions behind each operation of the machine (80286
// figures, close enough for the 80386 as well).
enum : uint32_t {
    cycles_port = 5,
    cycles_memory = 5,
    cycles_jump_short = 7,
    cycles_flag = 2,
    cycles_table_register = 12,
    cycles_msw = 3,
    cycles_far_jump = 17,
    cycles_segment_load = 17,
    cycles_push = 3,
    cycles_push_all = 17,
    cycles_software_interrupt = 70,
    cycles_interrupt = 150,  // a hardware interrupt, or the shutdown cycle
    cycles_bios_call = 300,  // the work of a BIOS service behind its interrupt
};

// The processor clock of a profile turns instruction cycles into time.
struct CycleCost {
    uint32_t mhz;
    Nanoseconds cycles(uint32_t n) const { return static_cast<Nanoseconds>(n) * 1000 / mhz; }
};

}  // namespace simpc
