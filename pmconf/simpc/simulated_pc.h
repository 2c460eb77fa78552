// The simulated PC: the machine services of the analysis served by device
// models, a processor model, a BIOS and a DOS, all built from one profile.
// Two instances share nothing.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "analysis/machine_services.h"
#include "bios_rom.h"
#include "cmos.h"
#include "device_effects.h"
#include "dos_files.h"
#include "expanded_memory.h"
#include "kbc8042.h"
#include "key_input.h"
#include "memory.h"
#include "pic8259.h"
#include "port92.h"
#include "port_bus.h"
#include "processor.h"
#include "profile.h"
#include "sim_time.h"
#include "system_timer.h"

namespace simpc {

// Process exit statuses of the simulated PC, beside the program's own.
enum : int {
    exit_status_hang = 3,          // the machine hung: the user would reboot
    exit_status_bad_profile = 4,   // PMCONF_MACHINE names no usable profile
    exit_status_break = pmconf::status_break,  // Ctrl-C or the end of the keyboard input at a key read
};

struct MachineOptions {
    FILE* console = stdout;            // DOS console output
    FILE* notices = stderr;            // the notice of a hang
    int key_input = 0;                 // file descriptor the keys come from
    std::string directory = ".";       // DOS's current directory
    DosFileObserver file_observer;     // sees every DOS file call; may hang the machine
    // Called with the exit status before the process would end (DOS exit, a
    // hang, a break). A test may throw from it; if it returns, the process ends.
    std::function<void(int status)> on_end;
};

class SimulatedPC final : public pmconf::MachineServices, public DeviceEffects {
public:
    // Layout of the analysis program in memory.
    static constexpr uint16_t code_segment = 0x1000;
    static constexpr uint16_t data_segment = 0x2000;
    static constexpr uint16_t stack_segment = 0x3000;
    static constexpr uint16_t caller_stack_segment = 0x4000;
    static constexpr uint16_t caller_stack_top = 0xFFFE;
    static constexpr uint16_t code9_continuation = 0x0100;
    static constexpr uint16_t codeA_continuation = 0x0200;
    static constexpr uint16_t touchdown_continuation = 0x0300;
    static constexpr uint16_t tick_handler = 0x0400;

    explicit SimulatedPC(const MachineProfile& profile, MachineOptions options = {});  // throws ProfileError
    ~SimulatedPC();

    // ---- MachineServices ----
    uint8_t port_in(uint16_t port) override;
    void port_out(uint16_t port, uint8_t value) override;
    void io_delay(unsigned jumps) override;
    uint8_t read_byte(pmconf::FarPointer at) override;
    void write_byte(pmconf::FarPointer at, uint8_t value) override;
    pmconf::ProgramSegments program_segments() override;
    uint8_t* data_area() override;
    size_t data_area_size() override;
    void disable_interrupts() override;
    void enable_interrupts() override;
    bool interrupts_enabled() override;
    uint16_t store_msw() override;
    void load_msw(uint16_t value) override;
    void store_idtr(uint8_t image[6]) override;
    void load_gdtr(const uint8_t image[6]) override;
    void load_idtr(const uint8_t image[6]) override;
    uint32_t read_cr0() override;
    void write_cr0(uint32_t value) override;
    void far_jump(uint16_t code_segment) override;
    void load_segment(pmconf::SegmentRegister reg, uint16_t value) override;
    void clear_direction_flag() override;
    uint16_t stack_pointer() override;
    void set_stack_pointer(uint16_t sp) override;
    void push_word(uint16_t value) override;
    void push_all() override;
    uint16_t flags_word() override;
    bool push_sp_stores_decremented() override;
    pmconf::FarPointer continuation_address(pmconf::Continuation which) override;
    void breakpoint_and_resume(pmconf::Continuation expected) override;
    bool bios_watchdog_disable() override;
    pmconf::ClockTime bios_read_clock() override;
    void dos_print(const char* text) override;
    void dos_print_char(char c) override;
    uint8_t dos_flush_and_read_key() override;
    void dos_read_line(uint8_t* buffer) override;
    pmconf::DosHandle dos_open_read(const char* name) override;
    pmconf::DosHandle dos_create(const char* name) override;
    int dos_read(pmconf::DosHandle h, void* buffer, uint16_t count) override;
    int dos_write(pmconf::DosHandle h, const void* buffer, uint16_t count) override;
    bool dos_close(pmconf::DosHandle h) override;
    int dos_delete(const char* name) override;
    int dos_rename(const char* from, const char* to) override;
    bool dos_device_info(pmconf::DosHandle h, uint16_t& info) override;
    pmconf::FarPointer dos_get_vector(uint8_t vector) override;
    void dos_set_vector(uint8_t vector, pmconf::FarPointer handler) override;
    [[noreturn]] void dos_exit(uint8_t return_code) override;
    uint16_t ems_allocate_page() override;
    uint8_t ems_vcpi_check() override;
    void ems_release(uint16_t handle) override;
    pmconf::FarPointer tick_handler_address(uint16_t* counter, pmconf::FarPointer* chain) override;

    // ---- for tests and tools: the machine's parts, read-only where possible ----
    const MachineProfile& profile() const { return profile_; }
    Nanoseconds now() const override { return now_; }
    bool a20_enabled() const { return gate_.enabled(); }
    const Processor& processor() const { return cpu_; }
    PhysicalMemory& memory() { return memory_; }
    const Pic8259Pair& pic() const { return pic_; }
    const Cmos& cmos() const { return cmos_; }
    const Kbc8042& kbc() const { return kbc_; }
    const ExpandedMemoryManager& ems() const { return ems_; }
    bool keyboard_dead() const { return keyboard_dead_; }
    // Counts of the machine's events.
    struct Counters {
        unsigned long resets = 0;         // processor resets that the motherboard made
        unsigned long interrupts = 0;     // hardware interrupts taken in real mode
        unsigned long ticks_counted = 0;  // of those, through the analysis's tick handler
    };
    const Counters& counters() const { return counters_; }
    // Why the machine hung, once it has (for a test whose on_end throws).
    const std::string& hang_reason() const { return hang_reason_; }

private:
    // ---- DeviceEffects ----
    [[noreturn]] void hang(const std::string& what) override;
    void set_keyboard_dead(bool dead) override { keyboard_dead_ = dead; }
    [[noreturn]] void unexpected_reset(const std::string& what) override;
    void interrupts_changed() override { irq_check_ = true; }

    [[noreturn]] void end(int status);
    // DOS's break: "^C" (unless the terminal has shown it already), a line end, the end.
    [[noreturn]] void dos_break(bool terminal_showed_it = false);

    void advance(Nanoseconds t)
    {
        now_ += t;
        if (now_ >= timer_.next()) timer_ticks();
        if (irq_check_ && cpu_.interrupt_flag) deliver_interrupts();
    }
    Nanoseconds cycles(uint32_t n) const { return cost_.cycles(n); }
    void timer_ticks();
    void deliver_interrupts();
    void run_interrupt_handlers(uint8_t vector);

    // Faults and shutdowns.
    [[noreturn]] void fault(const std::string& what);
    bool exception_shuts_down(uint8_t vector, std::string& why);
    void require_real_mode_service(uint8_t vector, const char* service);
    void require_instruction(const char* instruction, bool needs_286, bool needs_386, bool privileged);

    // The BIOS restart after a processor reset (bios.cpp).
    pmconf::FarPointer reset_and_restart();
    pmconf::FarPointer power_on_self_test();
    uint16_t restart_pop();
    const pmconf::Continuation* continuation_at(pmconf::FarPointer at);
    std::string describe(pmconf::FarPointer at);

    void install_vector_table();
    void observe(DosFileEvent::Call call, std::string name, int result, const void* data = nullptr,
                 uint16_t count = 0, std::string new_name = {});

    MachineProfile profile_;
    MachineOptions options_;
    CycleCost cost_;
    Nanoseconds now_ = 0;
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
    DosFiles files_;
    KeyInput keys_;
    ExpandedMemoryManager ems_;

    bool keyboard_dead_ = false;
    bool irq_check_ = false;
    bool delivering_ = false;
    uint16_t* tick_counter_ = nullptr;
    pmconf::FarPointer* tick_chain_ = nullptr;
    // The stack when protected mode was last entered: a code-9 frame must
    // unwind back to it.
    uint16_t protected_entry_sp_ = 0;
    uint16_t protected_entry_ss_ = 0;
    Counters counters_;
    std::string hang_reason_;
};

// Builds the process's machine from PMCONF_MACHINE and PMCONF_HANG_AFTER_CHECKPOINT
// (checkpoint_hang.h).
SimulatedPC* create_process_machine();
// Makes pmconf::machine() answer with `pc` (a test's machine); null returns to
// the process's own machine.
void use_machine(SimulatedPC* pc);

}  // namespace simpc
