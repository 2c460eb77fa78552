// Simulated time: every operation of the machine costs some, nothing sleeps.
#pragma once

#include <cstdint>

namespace simpc {

using Nanoseconds = uint64_t;

constexpr Nanoseconds microseconds(uint64_t us) { return us * 1000; }
constexpr Nanoseconds milliseconds(uint64_t ms) { return ms * 1000000; }

// The processor clock of a profile turns instruction cycles into time.
struct CycleCost {
    uint32_t mhz;
    Nanoseconds cycles(uint32_t n) const { return static_cast<Nanoseconds>(n) * 1000 / mhz; }
};

}  // namespace simpc
