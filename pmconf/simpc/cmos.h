// The CMOS chip: index port 70h (bit 7 disables the non-maskable interrupt),
// data port 71h, the real-time clock in BCD running on simulated time, and
// register 0Fh, the shutdown status that the BIOS restart reads.
#pragma once

#include <array>
#include <cstdint>

#include "simpc/device_effects.h"
#include "simpc/port_bus.h"

namespace simpc {

enum : uint16_t { CMOS_INDEX = 0x70, CMOS_DATA = 0x71 };
enum : uint8_t {
    CMOS_NMI_DISABLE = 0x80,  // index port bit 7
    CMOS_SECONDS = 0x00,
    CMOS_MINUTES = 0x02,
    CMOS_HOURS = 0x04,
    CMOS_STATUS_A = 0x0A,
    CMOS_STATUS_B = 0x0B,
    CMOS_STATUS_D = 0x0D,
    CMOS_RESET_CODE = 0x0F,      // shutdown status byte
    CMOS_STATUS_B_24H = 0x02,    // 24-hour mode, BCD
    CMOS_STATUS_D_VALID = 0x80,  // battery good
};

struct BcdTime {
    uint8_t hours, minutes, seconds;
};

class Cmos final : public PortDevice {
public:
    Cmos(DeviceEffects& machine, BcdTime power_on);
    void attach(PortBus& bus)
    {
        bus.attach(CMOS_INDEX, *this);
        bus.attach(CMOS_DATA, *this);
    }

    uint8_t port_read(uint16_t port) override;
    void port_write(uint16_t port, uint8_t value) override;

    BcdTime time() const;
    uint8_t shutdown_code() const { return ram_[CMOS_RESET_CODE]; }
    bool nmi_disabled() const { return nmi_disabled_; }

private:
    uint8_t read_register(uint8_t index) const;

    DeviceEffects& machine_;
    unsigned power_on_seconds_;  // seconds since midnight at simulated time 0
    std::array<uint8_t, 64> ram_{};
    uint8_t index_ = 0;
    bool nmi_disabled_ = false;
};

}  // namespace simpc
