// The simulated PC's board: it wires the chips, the processor, the BIOS, the
// DOS and the memory manager together from one profile, keeps simulated time
// (timer ticks, interrupt delivery), and ends the run on a hang, a break or the
// program's exit. The machine services of the analysis are served by the part
// that owns each: the processor (processor.*), the BIOS (bios.*), the DOS
// (dos.*), the memory manager (expanded_memory.*). Two instances share nothing.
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
                          public pmconf::MemoryServices,
                          public pmconf::ProcessorServices,
                          public pmconf::StackServices,
                          public pmconf::RestartServices,
                          public pmconf::BiosServices,
                          public pmconf::DosConsoleServices,
                          public pmconf::DosFileServices,
                          public pmconf::DosVectorServices,
                          public pmconf::ExpandedMemoryServices,
                          public pmconf::TimerHandlerServices,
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

    // The machine services, every role served by this machine.
    const pmconf::MachineServices& services() const { return services_; }

    // ---- MachineServices: the ports and the program's memory (the board) ----
    uint8_t port_in(uint16_t port) override;
    void port_out(uint16_t port, uint8_t value) override;
    void io_delay(unsigned jumps) override { clock_.advance(costs_.short_jumps(jumps)); }
    void port_out_and_pause(uint16_t port, uint8_t value, unsigned jumps) override
    {
        SimulatedPC::port_out(port, value);
        SimulatedPC::io_delay(jumps);
    }
    pmconf::ProgramSegments program_segments() override { return {code_segment, data_segment, stack_segment}; }
    uint8_t* data_area() override { return memory_.host(uint32_t{data_segment} << 4, ProgramLayout::data_size); }
    size_t data_area_size() override { return ProgramLayout::data_size; }

    // ---- MachineServices: the processor ----
    uint8_t read_byte(pmconf::FarPointer at) override { return cpu_.read_byte(at); }
    void write_byte(pmconf::FarPointer at, uint8_t value) override { cpu_.write_byte(at, value); }
    uint16_t read_word(pmconf::FarPointer at) override { return cpu_.read_word(at); }
    void write_word(pmconf::FarPointer at, uint16_t value) override { cpu_.write_word(at, value); }
    void read_bytes(pmconf::FarPointer at, uint8_t* out, uint16_t count) override { cpu_.read_bytes(at, out, count); }
    uint16_t first_difference(pmconf::FarPointer a, pmconf::FarPointer b, uint16_t count) override
    {
        return cpu_.first_difference(a, b, count);
    }
    void disable_interrupts() override { cpu_.disable_interrupts(); }
    void enable_interrupts() override { cpu_.enable_interrupts(); }
    bool interrupts_enabled() override { return cpu_.interrupts_enabled(); }
    uint16_t store_msw() override { return cpu_.store_msw(); }
    void load_msw(uint16_t value) override { cpu_.load_msw(value); }
    void store_idtr(uint8_t image[6]) override { cpu_.store_idtr(image); }
    void load_gdtr(const uint8_t image[6]) override { cpu_.load_gdtr(image); }
    void load_idtr(const uint8_t image[6]) override { cpu_.load_idtr(image); }
    uint32_t read_cr0() override { return cpu_.read_cr0(); }
    void write_cr0(uint32_t value) override { cpu_.write_cr0(value); }
    void far_jump(uint16_t segment) override { cpu_.far_jump(segment); }
    void load_segment(pmconf::SegmentRegister reg, uint16_t value) override { cpu_.load_segment(reg, value); }
    void clear_direction_flag() override { cpu_.clear_direction_flag(); }
    uint16_t stack_pointer() override { return cpu_.stack_pointer(); }
    void set_stack_pointer(uint16_t sp) override { cpu_.set_stack_pointer(sp); }
    void push_word(uint16_t value) override { cpu_.push_word(value); }
    void push_all() override { cpu_.push_all(); }
    uint16_t flags_word() override { return cpu_.flags_word(); }
    bool push_sp_stores_decremented() override { return cpu_.push_sp_stores_decremented(); }
    // The machine times the instructions behind its services only; the
    // program's own counting, like the rest of its code, takes no simulated time.
    void counting_pause(uint16_t) override {}

    // ---- MachineServices: the reset and the BIOS ----
    pmconf::FarPointer continuation_address(pmconf::Continuation which) override
    {
        return ProgramLayout::continuation(which);
    }
    void breakpoint_and_resume(pmconf::Continuation expected) override;
    bool bios_watchdog_disable() override { return bios_.watchdog_disable(); }
    pmconf::ClockTime bios_read_clock() override { return bios_.read_clock(); }

    // ---- MachineServices: DOS and expanded memory ----
    void dos_print(const char* text) override { dos_.print(text); }
    void dos_print_char(char c) override { dos_.print_char(c); }
    uint8_t dos_flush_and_read_key() override { return dos_.flush_and_read_key(); }
    void dos_read_line(uint8_t* buffer) override { dos_.read_line(buffer); }
    pmconf::DosHandle dos_open_read(const char* name) override { return dos_.open_read(name); }
    pmconf::DosHandle dos_create(const char* name) override { return dos_.create(name); }
    int dos_read(pmconf::DosHandle h, void* buffer, uint16_t count) override { return dos_.read(h, buffer, count); }
    int dos_write(pmconf::DosHandle h, const void* buffer, uint16_t count) override
    {
        return dos_.write(h, buffer, count);
    }
    bool dos_close(pmconf::DosHandle h) override { return dos_.close(h); }
    int dos_delete(const char* name) override { return dos_.remove(name); }
    int dos_rename(const char* from, const char* to) override { return dos_.rename(from, to); }
    bool dos_device_info(pmconf::DosHandle h, uint16_t& info) override { return dos_.device_info(h, info); }
    pmconf::FarPointer dos_get_vector(uint8_t vector) override { return dos_.get_vector(vector); }
    void dos_set_vector(uint8_t vector, pmconf::FarPointer handler) override { dos_.set_vector(vector, handler); }
    [[noreturn]] void dos_exit(uint8_t return_code) override { dos_.exit(return_code); }
    uint16_t ems_allocate_page() override { return ems_.allocate_page(); }
    uint8_t ems_vcpi_check() override { return ems_.vcpi_check(); }
    void ems_release(uint16_t handle) override { ems_.release_page(handle); }
    pmconf::FarPointer tick_handler_address(uint16_t* counter, pmconf::FarPointer* chain) override
    {
        return program_ticks_.install(counter, chain);
    }

    // ---- for tests and tools: the machine's parts, read-only where possible ----
    const MachineProfile& profile() const { return profile_; }
    Nanoseconds now() const override { return clock_.now(); }
    bool a20_enabled() const { return gate_.enabled(); }
    const Processor& processor() const { return cpu_; }
    PhysicalMemory& memory() { return memory_; }
    const Pic8259Pair& pic() const { return pic_; }
    const Cmos& cmos() const { return cmos_; }
    const Kbc8042& kbc() const { return kbc_; }
    const ExpandedMemoryManager& ems() const { return ems_; }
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
    pmconf::MachineServices services_ = pmconf::every_role_of(*this);
    std::string hang_reason_;
};

// Builds the process's machine from PMCONF_MACHINE and PMCONF_HANG_AFTER_CHECKPOINT
// (checkpoint_hang.h).
SimulatedPC* create_process_machine();
// Makes pmconf::machine() answer with `pc` (a test's machine); null returns to
// the process's own machine.
void use_machine(SimulatedPC* pc);

}  // namespace simpc
