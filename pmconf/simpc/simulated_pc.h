// The simulated PC's board: it wires the chips, the processor, the BIOS, the
// DOS and the memory manager together from one profile, keeps simulated time
// (timer ticks, interrupt delivery), and ends the run on a hang, a break or the
// program's exit. Each role of the analysis's machine services is served by
// the part that owns it: the processor (processor.*), the BIOS (bios.*), the
// DOS (dos.*), the memory manager (expanded_memory.*), the tick handler
// (program_layout.h); the board serves the ports and the restart. Two
// instances share nothing.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "analysis/machine_services.h"
#include "simpc/bios.h"
#include "simpc/bios_rom.h"
#include "simpc/board.h"
#include "simpc/cmos.h"
#include "simpc/dos.h"
#include "simpc/expanded_memory.h"
#include "simpc/kbc8042.h"
#include "simpc/memory.h"
#include "simpc/pic8259.h"
#include "simpc/port92.h"
#include "simpc/port_bus.h"
#include "simpc/processor.h"
#include "simpc/profile.h"
#include "simpc/program_layout.h"
#include "simpc/sim_time.h"
#include "simpc/system_timer.h"

namespace simpc {

struct MachineOptions {
    FILE* console = stdout;         // DOS console output
    FILE* notices = stderr;         // the notice of a hang
    int key_input = 0;              // file descriptor the keys come from
    std::string directory = ".";    // DOS's current directory
    DosFileObserver file_observer;  // sees every DOS file call; may hang the machine
    // Called with the exit status before the process would end (DOS exit, a
    // hang, a break). A test may throw from it; if it returns, the process ends.
    std::function<void(int status)> on_end;
};

class SimulatedPC final : public pmconf::PortServices,
                          public pmconf::RestartServices,
                          public Board,
                          private ClockWatcher {
public:
    // Layout of the analysis program in memory.
    static constexpr uint16_t code_segment = ProgramLayout::code_segment;
    static constexpr uint16_t data_segment = ProgramLayout::data_segment;
    static constexpr uint16_t stack_segment = ProgramLayout::stack_segment;
    static constexpr uint16_t tick_handler = ProgramLayout::tick_handler;

    explicit SimulatedPC(const MachineProfile& profile, MachineOptions options = {});  // throws ProfileError
    ~SimulatedPC();

    // The machine services: the board serves the ports and the restart, each
    // part the roles it owns.
    const pmconf::MachineServices& services() const { return services_; }

    // ---- the ports ----
    uint8_t port_in(uint16_t port) override;
    void port_out(uint16_t port, uint8_t value) override;
    void io_delay(unsigned jumps) override { clock_.advance(costs_.short_jumps(jumps)); }
    void port_out_and_pause(uint16_t port, uint8_t value, unsigned jumps) override
    {
        SimulatedPC::port_out(port, value);
        SimulatedPC::io_delay(jumps);
    }

    // ---- the processor reset and the BIOS restart behind it ----
    pmconf::FarPointer continuation_address(pmconf::Continuation which) override
    {
        return ProgramLayout::continuation(which);
    }
    void breakpoint_and_resume(pmconf::Continuation expected) override;

    // ---- for tests and tools: the machine's parts (those that serve a role
    // as they serve it, the chips read-only where possible) ----
    const MachineProfile& profile() const { return profile_; }
    Nanoseconds now() const override { return clock_.now(); }
    bool a20_enabled() const { return gate_.enabled(); }
    Processor& processor() { return cpu_; }
    Bios& bios() { return bios_; }
    Dos& dos() { return dos_; }
    PhysicalMemory& memory() { return memory_; }
    const Pic8259Pair& pic() const { return pic_; }
    const Cmos& cmos() const { return cmos_; }
    const Kbc8042& kbc() const { return kbc_; }
    ExpandedMemoryManager& ems() { return ems_; }
    bool keyboard_dead() const { return keyboard_.dead; }
    // Counts of the machine's events.
    struct Counters {
        unsigned long resets = 0;         // processor resets that the motherboard made
        unsigned long interrupts = 0;     // hardware interrupts taken in real mode
        unsigned long ticks_counted = 0;  // of those, through the analysis's tick handler
    };
    Counters counters() const { return {resets_, bios_.interrupts(), program_ticks_.ticks_counted()}; }
    // Why the machine hung, once it has (for a test whose on_end throws).
    const std::string& hang_reason() const { return hang_reason_; }

private:
    // ---- the clock: timer ticks that fell due are raised, and an interrupt
    // that the processor would take now is delivered ----
    void time_reached() override;
    // A request can be taken only while interrupts are enabled, and every
    // change that enables them looks at the machine at once.
    void interrupts_changed() override
    {
        irq_check_ = true;
        if (cpu_.interrupts_enabled()) clock_.look_now();
    }

    // ---- Board ----
    void on_end(int status) override;
    void on_hang(const std::string& what) override;
    void set_keyboard_dead(bool dead) override { keyboard_.dead = dead; }
    void on_unexpected_reset(const std::string& what) override;

    [[gnu::noinline]] uint8_t port_in_watched(uint16_t port);
    [[gnu::noinline]] void port_out_watched(uint16_t port, uint8_t value);
    void timer_ticks();
    void deliver_interrupts();
    // The motherboard's answer to a processor shutdown: the reset line, and
    // the BIOS restart that follows. Returns where execution arrived.
    pmconf::FarPointer reset_and_restart();

    MachineProfile profile_;
    MachineOptions options_;
    OperationCosts costs_;
    Clock clock_;
    A20Gate gate_;
    BiosRom rom_;
    PhysicalMemory memory_;
    Processor cpu_;
    PortBus bus_;
    Kbc8042 kbc_;
    std::unique_ptr<Port92> port92_;
    std::unique_ptr<PortF2> port_f2_;
    Pic8259Pair pic_;
    Cmos cmos_;
    SystemTimer timer_;
    Keyboard keyboard_;
    ProgramTickHandler program_ticks_;
    Bios bios_;
    Dos dos_;
    ExpandedMemoryManager ems_;

    bool irq_check_ = false;
    bool delivering_ = false;
    unsigned long resets_ = 0;
    pmconf::MachineServices services_{this,  &cpu_, &cpu_, &cpu_, this,           &bios_,
                                      &dos_, &dos_, &dos_, &ems_, &program_ticks_};
    std::string hang_reason_;
};

// Builds the process's machine from PMCONF_MACHINE and PMCONF_HANG_AFTER_CHECKPOINT
// (checkpoint_hang.h).
SimulatedPC* create_process_machine();

}  // namespace simpc
