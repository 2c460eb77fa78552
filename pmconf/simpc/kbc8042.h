// The 8042 keyboard controller: status and command port 64h, data port 60h, and
// the output port whose bit 1 drives the A20 gate.
#pragma once

#include <cstdint>

#include "simpc/a20_gate.h"
#include "simpc/device_effects.h"
#include "simpc/port_bus.h"
#include "simpc/profile.h"

namespace simpc {

enum : uint16_t { KBC_DATA = 0x60, KBC_STATUS_COMMAND = 0x64 };

enum class KbcCommand : uint8_t {
    write_output_port = 0xD1,  // the next byte on port 60h becomes the output port
    pulse_reset = 0xFE,        // pulse output line 0: the processor's reset
    pulse = 0xFF,              // pulse no line: a no-op that some controllers need
};

enum : uint8_t {
    KBC_STR_OBF = 0x01,       // output buffer full
    KBC_STR_IBF = 0x02,       // input buffer full: the controller has not taken the last byte
    KBC_STR_SYSTEM = 0x04,    // system flag, set after the self test
    KBC_STR_UNLOCKED = 0x10,  // keyboard not inhibited
    KBC_OUT_RESET = 0x01,     // output port bit 0: 0 holds the processor in reset
    KBC_OUT_A20 = 0x02,       // output port bit 1: A20 gate
};

class Kbc8042 final : public PortDevice {
public:
    Kbc8042(const KbcProfile& profile, A20Gate& gate, DeviceEffects& machine)
        : profile_(profile), gate_(gate), machine_(machine)
    {}

    void attach(PortBus& bus)
    {
        bus.attach(KBC_DATA, *this);
        bus.attach(KBC_STATUS_COMMAND, *this);
    }

    uint8_t port_read(uint16_t port) override;
    void port_write(uint16_t port, uint8_t value) override;

    uint8_t output_port() const { return output_port_; }
    // Bytes the controller took, and bytes lost because it was still busy.
    unsigned bytes_taken() const { return taken_; }
    unsigned bytes_lost() const { return lost_; }

private:
    bool busy() const { return profile_.never_accepts || machine_.now() < busy_until_; }
    bool take_byte();
    void command(uint8_t value);
    void data(uint8_t value);
    void apply_output_port(uint8_t value);
    void step_effect(StepEffect effect, const char* step);

    const KbcProfile& profile_;
    A20Gate& gate_;
    DeviceEffects& machine_;
    Nanoseconds busy_until_ = 0;
    bool expect_output_port_ = false;
    uint8_t output_port_ = 0xDD;  // A20 off, reset line inactive
    uint8_t held_output_port_ = 0xDD;
    bool output_port_held_ = false;
    unsigned taken_ = 0, lost_ = 0;
};

}  // namespace simpc
