// The A20 gate: address line 20 reaches memory when any of its sources drives it.
#pragma once

#include <cstdint>

namespace simpc {

class A20Gate {
public:
    enum Source : uint8_t {
        kbc_output_port = 0x01,  // 8042 output port bit 1, as the 8042 applied it
        port92 = 0x02,           // system control port A bit 1
        port_f2 = 0x04,          // the latch behind port F2h
    };

    void drive(Source source, bool on)
    {
        sources_ = static_cast<uint8_t>(on ? sources_ | source : sources_ & ~source);
        address_mask_ = sources_ ? 0xFFFFFF : 0xEFFFFF;
    }
    bool enabled() const { return sources_ != 0; }
    // The address lines that reach memory: 24, bit 20 only while the gate is on.
    uint32_t address_mask() const { return address_mask_; }

private:
    uint8_t sources_ = 0;
    uint32_t address_mask_ = 0xEFFFFF;
};

}  // namespace simpc
