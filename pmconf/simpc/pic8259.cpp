// The 8259 pair: masks, requests, in-service bits and the initialisation words.
#include "simpc/pic8259.h"

#include <bit>

namespace simpc {

// Line 0 has the highest priority: the lowest bit set.
int Pic8259Pair::highest(uint8_t bits) { return bits ? std::countr_zero(bits) : -1; }

// The line a chip would raise: requested, unmasked, and above everything in service.
int Pic8259Pair::chip_pending(const Chip& c) const
{
    int line = highest(static_cast<uint8_t>(c.irr & ~c.imr));
    int serving = highest(c.isr);
    if (line < 0 || (serving >= 0 && serving <= line)) return -1;
    return line;
}

int Pic8259Pair::pending_vector() const
{
    const Chip& m = chips_[0];
    int line = chip_pending(m);
    if (line < 0) return -1;
    if (line == PIC_CASCADE_IRQ) {
        int slave = chip_pending(chips_[1]);
        return slave < 0 ? -1 : chips_[1].vector_base + slave;
    }
    return m.vector_base + line;
}

int Pic8259Pair::acknowledge()
{
    // Decided before any bit changes. A result of 0 or more also guarantees that the lines found
    // below are not -1, which the shifts need.
    int vector = pending_vector();
    if (vector < 0) return -1;
    Chip& m = chips_[0];
    int line = chip_pending(m);
    m.irr = static_cast<uint8_t>(m.irr & ~(1u << line));
    m.isr = static_cast<uint8_t>(m.isr | 1u << line);
    // A slave interrupt is in service on both chips, so each needs its own end of interrupt.
    if (line == PIC_CASCADE_IRQ) {
        Chip& s = chips_[1];
        int sl = chip_pending(s);
        s.irr = static_cast<uint8_t>(s.irr & ~(1u << sl));
        s.isr = static_cast<uint8_t>(s.isr | 1u << sl);
    }
    return vector;
}

void Pic8259Pair::raise(unsigned irq)
{
    if (irq < 8) {
        chips_[0].irr = static_cast<uint8_t>(chips_[0].irr | 1u << irq);
    } else if (irq < 16) {
        chips_[1].irr = static_cast<uint8_t>(chips_[1].irr | 1u << (irq - 8));
        chips_[0].irr = static_cast<uint8_t>(chips_[0].irr | 1u << PIC_CASCADE_IRQ);
    }
    machine_.interrupts_changed();
}

void Pic8259Pair::command(Chip& c, uint8_t value)
{
    if (value & PIC_ICW1) {
        c.imr = 0;
        c.isr = 0;
        c.irr = 0;
        c.read_isr = false;
        c.expect_icw4 = (value & PIC_ICW1_ICW4) != 0;
        c.init_step = 1;
    } else if (value & PIC_OCW3) {
        // Other values of these two bits leave the read choice as it was.
        if ((value & PIC_OCW3_READ_ISR) == PIC_OCW3_READ_ISR) c.read_isr = true;
        if ((value & PIC_OCW3_READ_ISR) == 0x02) c.read_isr = false;
    } else if (value == PIC_EOI) {
        // Ends the highest-priority line in service; with none in service nothing changes.
        int serving = highest(c.isr);
        if (serving >= 0) c.isr = static_cast<uint8_t>(c.isr & ~(1u << serving));
    } else if ((value & 0xE0) == 0x60) {  // specific end of interrupt
        c.isr = static_cast<uint8_t>(c.isr & ~(1u << (value & 7)));
    }
}

void Pic8259Pair::initialisation_word(Chip& c, uint8_t value)
{
    switch (c.init_step) {
    case 1:
        c.vector_base = static_cast<uint8_t>(value & 0xF8);
        c.init_step = 2;
        break;
    // This word is counted but not stored; a further one is expected only if the first word
    // announced it.
    case 2: c.init_step = c.expect_icw4 ? 3 : 0; break;
    default: c.init_step = 0; break;
    }
}

}  // namespace simpc
