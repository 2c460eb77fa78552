// The I/O port bus: each device registers the ports it answers.
#pragma once

#include <cstdint>
#include <vector>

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
    void attach(uint16_t port, PortDevice& device) { ports_.push_back({port, &device}); }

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
    struct Entry {
        uint16_t port;
        PortDevice* device;
    };
    PortDevice* find(uint16_t port)
    {
        for (const Entry& e : ports_)
            if (e.port == port) return e.device;
        return nullptr;
    }
    std::vector<Entry> ports_;
};

}  // namespace simpc
