// The CMOS registers and the real-time clock.
#include "simpc/cmos.h"

#include "analysis/machine_services.h"

namespace simpc {

namespace {
using pmconf::from_bcd;
using pmconf::to_bcd;
constexpr unsigned seconds_per_day = 24 * 3600;
}  // namespace

Cmos::Cmos(DeviceEffects& machine, BcdTime power_on)
    : machine_(machine),
      power_on_seconds_(from_bcd(power_on.hours) * 3600 + from_bcd(power_on.minutes) * 60 + from_bcd(power_on.seconds))
{
    ram_[CMOS_STATUS_B] = CMOS_STATUS_B_24H;
    ram_[CMOS_STATUS_D] = CMOS_STATUS_D_VALID;
}

BcdTime Cmos::time() const
{
    // Wraps at midnight: power-on at 23:59:50 is 86390 s, and 15 s later 86405 % 86400 gives
    // 00:00:05.
    unsigned t = static_cast<unsigned>((power_on_seconds_ + machine_.now() / 1000000000u) % seconds_per_day);
    return BcdTime{to_bcd(t / 3600), to_bcd(t / 60 % 60), to_bcd(t % 60)};
}

uint8_t Cmos::read_register(uint8_t index) const
{
    switch (index) {
    case CMOS_SECONDS: return time().seconds;
    case CMOS_MINUTES: return time().minutes;
    case CMOS_HOURS: return time().hours;
    case CMOS_STATUS_A: return 0x26;  // no update in progress, 32 kHz time base
    default: return ram_[index];
    }
}

uint8_t Cmos::port_read(uint16_t port)
{
    if (port == CMOS_INDEX) return 0xFF;  // the index port is write-only
    return read_register(index_);
}

void Cmos::port_write(uint16_t port, uint8_t value)
{
    if (port == CMOS_INDEX) {
        nmi_disabled_ = (value & CMOS_NMI_DISABLE) != 0;
        // The mask keeps the index inside the 64-byte array, so later accesses need no range
        // check.
        index_ = static_cast<uint8_t>(value & 0x3F);
        return;
    }
    if (index_ >= CMOS_SECONDS && index_ <= CMOS_HOURS) return;  // the clock is not set by the analysis
    if (index_ == CMOS_STATUS_A || index_ == CMOS_STATUS_D) return;
    ram_[index_] = value;
}

}  // namespace simpc
