// The two cascaded 8259 interrupt controllers of the AT: master at 20h/21h
// (IRQ 0-7, vectors 08h-0Fh), slave at A0h/A1h (IRQ 8-15, vectors 70h-77h)
// on the master's IRQ 2.
#pragma once

#include <cstdint>

#include "simpc/device_effects.h"
#include "simpc/port_bus.h"

namespace simpc {

enum : uint16_t { PIC1_COMMAND = 0x20, PIC1_DATA = 0x21, PIC2_COMMAND = 0xA0, PIC2_DATA = 0xA1 };
enum : uint8_t {
    PIC_ICW1 = 0x10,       // command port, bit 4: start of the initialisation
    PIC_ICW1_ICW4 = 0x01,  // an ICW4 follows
    PIC_OCW3 = 0x08,       // command port, bit 3 (bit 4 clear): read-register select
    PIC_OCW3_READ_ISR = 0x03,
    PIC_EOI = 0x20,  // non-specific end of interrupt
    PIC_CASCADE_IRQ = 2,
};

class Pic8259Pair final : public PortDevice {
public:
    explicit Pic8259Pair(DeviceEffects& machine, uint8_t master_mask, uint8_t slave_mask) : machine_(machine)
    {
        chips_[0].imr = master_mask;
        chips_[0].vector_base = 0x08;
        chips_[1].imr = slave_mask;
        chips_[1].vector_base = 0x70;
    }
    void attach(PortBus& bus)
    {
        for (uint16_t p : {PIC1_COMMAND, PIC1_DATA, PIC2_COMMAND, PIC2_DATA}) bus.attach(p, *this);
    }
    // Whether `port` is one of the pair's (20h, 21h, A0h, A1h).
    static constexpr bool answers(uint16_t port) { return (port & 0xFF7E) == PIC1_COMMAND; }

    // Bit 7 of the port picks the chip, bit 0 the data register (inline, so
    // that a known port compiles to the register it means).
    uint8_t port_read(uint16_t port) override
    {
        const Chip& c = chips_[port >> 7 & 1];
        if (port & 1) return c.imr;
        return c.read_isr ? c.isr : c.irr;
    }
    void port_write(uint16_t port, uint8_t value) override
    {
        Chip& c = chips_[port >> 7 & 1];
        if (!(port & 1))
            command(c, value);
        else if (c.init_step == 0)  // operating: the mask
            c.imr = value;
        else
            initialisation_word(c, value);
        // Only a request the write lets through can be delivered; one that comes
        // later announces itself when it is raised.
        if (pending_vector() >= 0) machine_.interrupts_changed();
    }

    // An edge on IRQ line 0-15.
    void raise(unsigned irq);
    // The vector of the interrupt the processor would take now, or -1.
    int pending_vector() const;
    // The processor takes it: request to in-service.
    int acknowledge();

    uint8_t master_mask() const { return chips_[0].imr; }
    uint8_t slave_mask() const { return chips_[1].imr; }

private:
    struct Chip {
        uint8_t imr = 0, irr = 0, isr = 0;
        uint8_t vector_base = 0;
        unsigned init_step = 0;  // 0: operating; 1..3: the ICW expected next
        bool expect_icw4 = false;
        bool read_isr = false;
    };
    static int highest(uint8_t bits);
    int chip_pending(const Chip& c) const;
    void command(Chip& c, uint8_t value);
    void initialisation_word(Chip& c, uint8_t value);  // ICW2-ICW4 on the data port

    DeviceEffects& machine_;
    Chip chips_[2];
};

}  // namespace simpc
