// The I/O port bus: each device registers the ports it answers.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

namespace simpc {

class PortDevice {
public:
    virtual uint8_t port_read(uint16_t port) = 0;
    virtual void port_write(uint16_t port, uint8_t value) = 0;

protected:
    ~PortDevice() = default;
};

class PortBus {
public:
    // The devices of this board sit below port 100h (the system board's own range).
    static constexpr uint16_t port_count = 0x100;

    PortBus() { devices_.fill(&floating_); }
    PortBus(const PortBus&) = delete;
    PortBus& operator=(const PortBus&) = delete;

    void attach(uint16_t port, PortDevice& device)
    {
        if (port >= port_count || devices_[port] != &floating_)
            throw std::logic_error("a device attached to a taken or unknown port");
        devices_[port] = &device;
    }

    uint8_t read(uint16_t port) { return device(port).port_read(port); }
    void write(uint16_t port, uint8_t value) { device(port).port_write(port, value); }

private:
    // A port that no device answers floats high and ignores writes.
    struct Floating final : PortDevice {
        uint8_t port_read(uint16_t) override { return 0xFF; }
        void port_write(uint16_t, uint8_t) override {}
    };
    PortDevice& device(uint16_t port) const { return port < port_count ? *devices_[port] : floating_; }

    mutable Floating floating_;
    std::array<PortDevice*, port_count> devices_;
};

}  // namespace simpc
