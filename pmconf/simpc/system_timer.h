// Channel 0 of the 8254 timer as the BIOS programs it: IRQ 0 18.2 times a
// simulated second.
#pragma once

#include "simpc/sim_time.h"

namespace simpc {

class SystemTimer {
public:
    static constexpr Nanoseconds period = 54925493;  // 65536 / 1.193182 MHz

    // Ticks that came due by now; a line that is already requested just stays so.
    unsigned take_ticks(Nanoseconds now)
    {
        unsigned n = 0;
        while (now >= next_) {
            next_ += period;
            ++n;
        }
        return n;
    }
    Nanoseconds next() const { return next_; }

private:
    Nanoseconds next_ = period;
};

}  // namespace simpc
