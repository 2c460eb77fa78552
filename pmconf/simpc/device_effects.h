// What a device can do to the machine it sits in beyond its own registers.
#pragma once

#include <cstdlib>
#include <string>

#include "simpc/sim_time.h"

namespace simpc {

class DeviceEffects {
public:
    virtual Nanoseconds now() const = 0;
    // The machine stops responding: a real user would have to reboot.
    [[noreturn]] void hang(const std::string& what)
    {
        on_hang(what);
        std::abort();  // on_hang ends the run or throws
    }
    virtual void set_keyboard_dead(bool dead) = 0;
    // A device pulled the processor's reset line outside any reset method.
    [[noreturn]] void unexpected_reset(const std::string& what)
    {
        on_unexpected_reset(what);
        std::abort();
    }
    // An interrupt request line or mask changed: a pending interrupt may be due.
    virtual void interrupts_changed() = 0;

protected:
    ~DeviceEffects() = default;
    // The machine's answers; neither returns.
    virtual void on_hang(const std::string& what) = 0;
    virtual void on_unexpected_reset(const std::string& what) = 0;
};

}  // namespace simpc
