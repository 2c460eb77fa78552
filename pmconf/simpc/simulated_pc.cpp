// The board: construction and wiring, simulated time and interrupt delivery,
// the processor reset, and the end of the run.
#include "simpc/simulated_pc.h"

#include <cstdio>
#include <cstdlib>

namespace simpc {

using pmconf::FarPointer;

namespace {

DosSettings dos_settings(const MachineProfile& profile, const MachineOptions& options)
{
    DosSettings s;
    s.console = options.console;
    s.key_input = options.key_input;
    s.directory = options.directory;
    s.emm_device = profile.ems != ExpandedMemory::none;
    s.key_ms = profile.key_ms;
    s.file_observer = options.file_observer;
    return s;
}

}  // namespace

SimulatedPC::SimulatedPC(const MachineProfile& profile, MachineOptions options)
    : profile_(profile), options_(std::move(options)), costs_(profile_.mhz), clock_(*this),
      rom_(profile_.rom, profile_.restart), memory_(profile_.extended_kb, gate_, rom_),
      cpu_(profile_.cpu, profile_.virtual_8086, memory_, clock_, *this, costs_), kbc_(profile_.kbc, gate_, *this),
      pic_(*this, profile_.master_mask, profile_.slave_mask),
      cmos_(*this, BcdTime{profile_.clock_hours, profile_.clock_minutes, profile_.clock_seconds}),
      bios_(profile_, cpu_, memory_, bus_, clock_, *this, program_ticks_, costs_),
      dos_(dos_settings(profile_, options_), cpu_, memory_, clock_, *this, keyboard_),
      ems_(profile_.ems, cpu_, memory_, *this)
{
    kbc_.attach(bus_);
    pic_.attach(bus_);
    cmos_.attach(bus_);
    if (profile_.port92) {
        port92_ = std::make_unique<Port92>(profile_.after_port92_write, gate_, *this);
        port92_->attach(bus_);
    }
    if (profile_.port_f2) {
        port_f2_ = std::make_unique<PortF2>(gate_);
        port_f2_->attach(bus_);
    }
    bios_.power_on();
    ems_.install();
    // The program runs as DOS starts it, on its caller's stack.
    cpu_.start_program(code_segment, data_segment, ProgramLayout::caller_stack_segment,
                       ProgramLayout::caller_stack_top);
}

SimulatedPC::~SimulatedPC() = default;

// ---- the end of the run -------------------------------------------------------

void SimulatedPC::on_end(int status)
{
    std::fflush(options_.console);
    if (options_.on_end) options_.on_end(status);
    std::fflush(nullptr);
    std::exit(status);
}

void SimulatedPC::on_hang(const std::string& what)
{
    hang_reason_ = what;
    std::fflush(options_.console);
    std::fprintf(options_.notices,
                 "\n*** The simulated PC hangs: %s.\n"
                 "*** On a real machine you would now reboot. Run pmconf again: it continues after its last "
                 "checkpoint.\n",
                 what.c_str());
    std::fflush(options_.notices);
    end(exit_status_hang);
}

void SimulatedPC::on_unexpected_reset(const std::string& what)
{
    ++resets_;
    hang("the processor was reset outside a return method: " + what);
}

// ---- ports -----------------------------------------------------------------------

// The watched advance only on a cold path of its own, so the common one saves
// no registers and hands the access to the device in a jump. The 8259 pair,
// which every switch reaches six times, is called directly rather than through
// the bus, so that a call with a known port compiles to the register it means.
uint8_t SimulatedPC::port_in(uint16_t port)
{
    if (!clock_.advance_unwatched(costs_.port)) [[unlikely]]
        return port_in_watched(port);
    if (Pic8259Pair::answers(port)) return pic_.port_read(port);
    return bus_.read(port);
}

void SimulatedPC::port_out(uint16_t port, uint8_t value)
{
    if (!clock_.advance_unwatched(costs_.port)) [[unlikely]]
        return port_out_watched(port, value);
    if (Pic8259Pair::answers(port)) return pic_.port_write(port, value);
    bus_.write(port, value);
}

uint8_t SimulatedPC::port_in_watched(uint16_t port)
{
    clock_.advance(costs_.port);
    return bus_.read(port);
}

void SimulatedPC::port_out_watched(uint16_t port, uint8_t value)
{
    clock_.advance(costs_.port);
    bus_.write(port, value);
}

// ---- time and interrupts -------------------------------------------------------------

// Called at every advance that reaches the moment the board asked for: the
// next timer tick, or at once while an interrupt may be waiting.
void SimulatedPC::time_reached()
{
    if (clock_.now() >= timer_.next()) timer_ticks();
    if (irq_check_ && cpu_.interrupts_enabled()) deliver_interrupts();
    if (irq_check_ && cpu_.interrupts_enabled())
        clock_.look_now();
    else
        clock_.look_at(timer_.next());
}

void SimulatedPC::timer_ticks()
{
    if (timer_.take_ticks(clock_.now()) > 0) pic_.raise(0);
}

void SimulatedPC::deliver_interrupts()
{
    if (delivering_) return;
    irq_check_ = false;
    delivering_ = true;
    while (cpu_.interrupts_enabled()) {
        int vector = pic_.pending_vector();
        if (vector < 0) break;
        cpu_.check_hardware_interrupt(static_cast<uint8_t>(vector));
        pic_.acknowledge();
        bios_.hardware_interrupt(static_cast<uint8_t>(vector));
    }
    delivering_ = false;
}

// ---- the processor reset ---------------------------------------------------------------

void SimulatedPC::breakpoint_and_resume(pmconf::Continuation expected)
{
    cpu_.breakpoint_shutdown();
    FarPointer landed = reset_and_restart();
    FarPointer wanted = continuation_address(expected);
    if (!ProgramLayout::same(landed, wanted))
        hang("after the processor reset, execution arrived at " + ProgramLayout::describe(landed) + " instead of the " +
             ProgramLayout::continuation_name(expected) + " continuation at " + far_address(wanted));
    if (expected == pmconf::Continuation::code9) {
        StackMark entry = cpu_.protected_entry();
        if (cpu_.ss().value != entry.ss || cpu_.stack_pointer() != entry.sp) {
            hang(
                format("the code-9 restart left the stack at %04X:%04X, not at %04X:%04X where it was when "
                       "protected mode was entered: the frame does not fit this BIOS",
                       cpu_.ss().value, cpu_.stack_pointer(), entry.ss, entry.sp));
        }
    }
    cpu_.set_real_code_segment(landed.segment);
}

// The motherboard sees the shutdown cycle and resets the processor, which
// starts at FFFF0h. Its first fetch still sees the ROM as the analysis left
// it; then the reset line clears the Touchdown latch.
FarPointer SimulatedPC::reset_and_restart()
{
    ++resets_;
    clock_.advance(costs_.interrupt);
    cpu_.reset();
    uint8_t code[5];
    cpu_.fetch_reset_instruction(code);
    rom_.processor_reset();
    return bios_.restart(code);
}

}  // namespace simpc
