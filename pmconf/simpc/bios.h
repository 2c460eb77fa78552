// The BIOS: the vector table it sets up at power-on, its hardware-interrupt
// handlers, the restart after a processor reset (the shutdown code in the CMOS,
// the frame or pointer in memory), and the services the analysis calls. It
// reaches the chips only through the port bus and memory, and the processor
// through its instructions and registers.
#pragma once

#include <cstdint>

#include "analysis/machine_services.h"
#include "simpc/board.h"
#include "simpc/memory.h"
#include "simpc/port_bus.h"
#include "simpc/processor.h"
#include "simpc/profile.h"
#include "simpc/program_layout.h"

namespace simpc {

class Bios final : public pmconf::BiosServices {
public:
    Bios(const MachineProfile& profile, Processor& cpu, PhysicalMemory& memory, PortBus& bus, Clock& clock,
         Board& board, ProgramTickHandler& program_ticks, const OperationCosts& cost)
        : profile_(profile), cpu_(cpu), memory_(memory), bus_(bus), clock_(clock), board_(board),
          program_ticks_(program_ticks), cost_(cost)
    {}

    // Every vector at the BIOS's interrupt return, the timer at its tick handler.
    void power_on();

    // The restart after the motherboard reset the processor, which fetched
    // `reset_code` at FFFF0h: the far jumps from there are followed through
    // memory, into the ROM's power-on code or into code the analysis placed in
    // RAM. Returns where execution arrived (a continuation); a hang otherwise.
    pmconf::FarPointer restart(const uint8_t reset_code[5]);

    // A hardware interrupt in real mode through the vector table. Only
    // handlers that this machine knows can run: the BIOS's own, and the
    // analysis's tick counter.
    void hardware_interrupt(uint8_t vector);
    unsigned long interrupts() const { return interrupts_; }

    // ---- the BIOS role of the machine services ----------------------------------
    bool bios_watchdog_disable() override;         // INT 15h AX = C300h: true when carry came back clear
    pmconf::ClockTime bios_read_clock() override;  // INT 1Ah AH = 02h

private:
    pmconf::FarPointer power_on_self_test();
    uint8_t cmos_read(uint8_t index);
    void cmos_write(uint8_t index, uint8_t value);

    const MachineProfile& profile_;
    Processor& cpu_;
    PhysicalMemory& memory_;
    PortBus& bus_;
    Clock& clock_;
    Board& board_;
    ProgramTickHandler& program_ticks_;
    const OperationCosts& cost_;
    unsigned long interrupts_ = 0;
};

}  // namespace simpc
