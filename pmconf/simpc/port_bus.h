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

    void attach(uint16_t port, PortDevice& device)
    {
        if (port >= port_count || devices_[port])
            throw std::logic_error("a device attached to a taken or unknown port");
        devices_[port] = &device;
    }

    // A port that no device answers floats high and ignores writes.
    uint8_t read(uint16_t port)
    {
        PortDevice* d = find(port);
        return d ? d->port_read(port) : 0xFF;
    }
    void write(uint16_t port, uint8_t value)
    {
        if (PortDevice* d = find(port)) d->port_write(port, value);
    }

private:
    PortDevice* find(uint16_t port) const { return port < port_count ? devices_[port] : nullptr; }
    std::array<PortDevice*, port_count> devices_{};
};

}  // namespace simpc
