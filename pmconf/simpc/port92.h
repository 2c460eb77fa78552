// System control port A (92h): bit 1 drives the A20 gate, a rising bit 0 resets
// the processor. A machine without it leaves the port unanswered (reads FFh).
#pragma once

#include <cstdint>

#include "simpc/a20_gate.h"
#include "simpc/device_effects.h"
#include "simpc/port_bus.h"
#include "simpc/profile.h"

namespace simpc {

enum : uint16_t { PORT_A20 = 0x92 };
enum : uint8_t {
    PORT92_FAST_RESET = 0x01,  // 0 -> 1 pulses the processor's reset
    PORT92_A20 = 0x02,         // A20 gate
};

class Port92 final : public PortDevice {
public:
    Port92(StepEffect after_write, A20Gate& gate, DeviceEffects& machine)
        : after_write_(after_write), gate_(gate), machine_(machine)
    {}
    void attach(PortBus& bus) { bus.attach(PORT_A20, *this); }

    uint8_t port_read(uint16_t) override { return value_; }
    void port_write(uint16_t, uint8_t value) override
    {
        bool reset = !(value_ & PORT92_FAST_RESET) && (value & PORT92_FAST_RESET);
        value_ = value;
        gate_.drive(A20Gate::port92, (value & PORT92_A20) != 0);
        if (reset) machine_.unexpected_reset("port 92h bit 0 was set, which resets the processor");
        if (after_write_ == StepEffect::hang) machine_.hang("the machine locked up after a write to port 92h");
        if (after_write_ == StepEffect::kill_keyboard || after_write_ == StepEffect::kill_keyboard_until_pulse)
            machine_.set_keyboard_dead(true);
    }

private:
    StepEffect after_write_;
    A20Gate& gate_;
    DeviceEffects& machine_;
    uint8_t value_ = 0x00;
};

// Port F2h on machines whose chipset has an A20 latch there: writing 00h
// switches A20 on, any other value switches it off.
class PortF2 final : public PortDevice {
public:
    static constexpr uint16_t port = 0xF2;
    explicit PortF2(A20Gate& gate) : gate_(gate) {}
    void attach(PortBus& bus) { bus.attach(port, *this); }

    uint8_t port_read(uint16_t) override { return 0xFF; }
    void port_write(uint16_t, uint8_t value) override { gate_.drive(A20Gate::port_f2, value == 0x00); }

private:
    A20Gate& gate_;
};

}  // namespace simpc
