// What a device can do to the machine it sits in beyond its own registers.
#pragma once

#include <string>

#include "sim_time.h"

namespace simpc {

class DeviceEffects {
public:
    virtual Nanoseconds now() const = 0;
    // The machine stops responding: a real user would have to reboot.
    [[noreturn]] virtual void hang(const std::string& what) = 0;
    virtual void set_keyboard_dead(bool dead) = 0;
    // A device pulled the processor's reset line outside any reset method.
    [[noreturn]] virtual void unexpected_reset(const std::string& what) = 0;
    // An interrupt request line or mask changed: a pending interrupt may be due.
    virtual void interrupts_changed() = 0;

protected:
    ~DeviceEffects() = default;
};

}  // namespace simpc
