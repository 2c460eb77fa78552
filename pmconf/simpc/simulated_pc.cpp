// The simulated PC: its construction, the end of a run, ports, memory and the
// processor operations. DOS and expanded memory: dos_services.cpp; the BIOS: bios.cpp.
#include "simulated_pc.h"

#include <cstdio>
#include <cstdlib>

namespace simpc {

using pmconf::FarPointer;

namespace {

constexpr Nanoseconds isa_bus_cycle = 800;  // every port access waits for the bus

const char* segment_name(pmconf::SegmentRegister r)
{
    switch (r) {
    case pmconf::SegmentRegister::ds: return "DS";
    case pmconf::SegmentRegister::es: return "ES";
    case pmconf::SegmentRegister::ss: return "SS";
    }
    return "?";
}

}  // namespace

SimulatedPC::SimulatedPC(const MachineProfile& profile, MachineOptions options)
    : profile_(profile),
      options_(std::move(options)),
      cost_{profile_.mhz},
      rom_(profile_.rom, profile_.restart),
      memory_(profile_.extended_kb, gate_, rom_),
      cpu_(profile_.cpu, profile_.virtual_8086, memory_),
      kbc_(profile_.kbc, gate_, *this),
      pic_(*this, profile_.master_mask, profile_.slave_mask),
      cmos_(*this, BcdTime{profile_.clock_hours, profile_.clock_minutes, profile_.clock_seconds}),
      files_(options_.directory, profile_.ems != ExpandedMemory::none),
      keys_(options_.key_input),
      ems_(profile_.ems)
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
    install_vector_table();
    // The program runs as DOS starts it: real mode (or virtual-8086 mode),
    // interrupts enabled, on its caller's stack.
    cpu_.cs = Processor::real_segment(code_segment);
    cpu_.ds = cpu_.es = Processor::real_segment(data_segment);
    cpu_.ss = Processor::real_segment(caller_stack_segment);
    cpu_.sp = caller_stack_top;
    cpu_.interrupt_flag = true;
}

SimulatedPC::~SimulatedPC() = default;

// Every vector points at the BIOS's interrupt return, the timer at the BIOS's
// tick handler, INT 67h at the memory manager when there is one (else 0:0).
void SimulatedPC::install_vector_table()
{
    for (uint32_t v = 0; v < 256; ++v) {
        memory_.write_word(v * 4, BiosRom::dummy_iret);
        memory_.write_word(v * 4 + 2, 0xF000);
    }
    memory_.write_word(0x08 * 4, BiosRom::timer_handler);
    bool emm = ems_.present();
    memory_.write_word(0x67 * 4, emm ? ExpandedMemoryManager::entry_offset : 0);
    memory_.write_word(0x67 * 4 + 2, emm ? ExpandedMemoryManager::entry_segment : 0);
}

// ---- the end of the run -------------------------------------------------------

void SimulatedPC::end(int status)
{
    std::fflush(options_.console);
    if (options_.on_end) options_.on_end(status);
    std::fflush(nullptr);
    std::exit(status);
}

void SimulatedPC::hang(const std::string& what)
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

void SimulatedPC::unexpected_reset(const std::string& what)
{
    ++counters_.resets;
    hang("the processor was reset outside a return method: " + what);
}

void SimulatedPC::fault(const std::string& what)
{
    std::string why;
    if (exception_shuts_down(13, why)) hang("the processor shut down and was reset at an unexpected point: " + what);
    hang(what + "; " + why);
}

void SimulatedPC::dos_break(bool terminal_showed_it)
{
    std::fputs(terminal_showed_it ? "\r\n" : "^C\r\n", options_.console);
    end(exit_status_break);
}

// ---- ports ---------------------------------------------------------------------

uint8_t SimulatedPC::port_in(uint16_t port)
{
    advance(isa_bus_cycle + cycles(cycles_port));
    return bus_.read(port);
}

void SimulatedPC::port_out(uint16_t port, uint8_t value)
{
    advance(isa_bus_cycle + cycles(cycles_port));
    bus_.write(port, value);
}

void SimulatedPC::io_delay(unsigned jumps) { advance(cycles(cycles_jump_short * jumps)); }

// ---- memory --------------------------------------------------------------------

uint8_t SimulatedPC::read_byte(FarPointer at)
{
    advance(cycles(cycles_memory));
    std::string why;
    uint32_t a = cpu_.linear(at.segment, at.offset, Access::read, why);
    if (!why.empty()) fault("a read through " + why);
    return memory_.read(a);
}

void SimulatedPC::write_byte(FarPointer at, uint8_t value)
{
    advance(cycles(cycles_memory));
    std::string why;
    uint32_t a = cpu_.linear(at.segment, at.offset, Access::write, why);
    if (!why.empty()) fault("a write through " + why);
    memory_.write(a, value);
}

pmconf::ProgramSegments SimulatedPC::program_segments() { return {code_segment, data_segment, stack_segment}; }

uint8_t* SimulatedPC::data_area() { return memory_.host(uint32_t{data_segment} << 4, 0x10000); }
size_t SimulatedPC::data_area_size() { return 0x10000; }

// ---- processor -----------------------------------------------------------------

// An instruction this processor or this mode does not have stops the machine:
// the 8086 has no protected-mode instructions, the 80286 no control registers,
// and a memory manager in virtual-8086 mode stops a program that uses
// privileged ones.
void SimulatedPC::require_instruction(const char* instruction, bool needs_286, bool needs_386, bool privileged)
{
    if (needs_286 && cpu_.type() == CpuType::i8086)
        hang(std::string("the 8086 has no ") + instruction + " instruction");
    if (needs_386 && cpu_.type() != CpuType::i80386)
        hang(std::string("this processor has no ") + instruction + " instruction (80386 and later only)");
    if (privileged && cpu_.virtual_8086())
        hang(std::string(instruction) +
             " is privileged in virtual-8086 mode: the memory manager stopped the program");
}

void SimulatedPC::disable_interrupts()
{
    advance(cycles(cycles_flag));
    cpu_.interrupt_flag = false;
}

void SimulatedPC::enable_interrupts()
{
    cpu_.interrupt_flag = true;
    irq_check_ = true;
    advance(cycles(cycles_flag));
}

bool SimulatedPC::interrupts_enabled() { return cpu_.interrupt_flag; }

uint16_t SimulatedPC::store_msw()
{
    advance(cycles(cycles_msw));
    switch (cpu_.type()) {
    case CpuType::i8086: return 0x0000;  // see README: the 8086 profile answers as a real-mode machine
    case CpuType::i80286: return static_cast<uint16_t>(0xFFF0 | (cpu_.cr0() & 0x000F));
    case CpuType::i80386: return static_cast<uint16_t>(cpu_.cr0() | 0x0010);  // ET: a coprocessor interface
    }
    return 0;
}

void SimulatedPC::load_msw(uint16_t value)
{
    require_instruction("LMSW", true, false, true);
    advance(cycles(cycles_msw));
    uint32_t cr0 = cpu_.cr0();
    bool was_protected = cr0 & MSW_PE;
    // LMSW sets the protection-enable bit but cannot clear it.
    cr0 = (cr0 & ~uint32_t{0x000F}) | (value & 0x000F) | (cr0 & MSW_PE);
    if (!was_protected && (cr0 & MSW_PE)) {
        protected_entry_sp_ = cpu_.sp;
        protected_entry_ss_ = cpu_.ss.value;
    }
    cpu_.set_cr0(cr0);
}

void SimulatedPC::store_idtr(uint8_t image[6])
{
    advance(cycles(cycles_table_register));
    image[0] = static_cast<uint8_t>(cpu_.idtr.limit);
    image[1] = static_cast<uint8_t>(cpu_.idtr.limit >> 8);
    image[2] = static_cast<uint8_t>(cpu_.idtr.base);
    image[3] = static_cast<uint8_t>(cpu_.idtr.base >> 8);
    image[4] = static_cast<uint8_t>(cpu_.idtr.base >> 16);
    // The 80286 has a 24-bit base and stores FFh above it; the 80386 stores
    // the top byte of its 32-bit base. The 8086 profile stores as an 80286.
    image[5] = cpu_.type() == CpuType::i80386 ? static_cast<uint8_t>(cpu_.idtr.base >> 24) : 0xFF;
}

void SimulatedPC::load_gdtr(const uint8_t image[6])
{
    require_instruction("LGDT", true, false, true);
    advance(cycles(cycles_table_register));
    cpu_.gdtr.limit = static_cast<uint16_t>(image[0] | image[1] << 8);
    cpu_.gdtr.base = image[2] | image[3] << 8 | uint32_t{image[4]} << 16;  // 16-bit operand size: 24 bits
}

void SimulatedPC::load_idtr(const uint8_t image[6])
{
    require_instruction("LIDT", true, false, true);
    advance(cycles(cycles_table_register));
    cpu_.idtr.limit = static_cast<uint16_t>(image[0] | image[1] << 8);
    cpu_.idtr.base = image[2] | image[3] << 8 | uint32_t{image[4]} << 16;
}

uint32_t SimulatedPC::read_cr0()
{
    require_instruction("MOV from CR0", false, true, true);
    advance(cycles(cycles_msw));
    return cpu_.cr0() | 0x10;
}

void SimulatedPC::write_cr0(uint32_t value)
{
    require_instruction("MOV to CR0", false, true, true);
    advance(cycles(cycles_msw * 3));
    bool was_protected = cpu_.cr0() & MSW_PE;
    if (!was_protected && (value & MSW_PE)) {
        protected_entry_sp_ = cpu_.sp;
        protected_entry_ss_ = cpu_.ss.value;
    }
    cpu_.set_cr0(value & ~uint32_t{0x10});
}

void SimulatedPC::far_jump(uint16_t segment)
{
    advance(cycles(cycles_far_jump));
    if (!cpu_.protected_mode()) {
        cpu_.cs = Processor::real_segment(segment);
        return;
    }
    std::string why;
    SegmentCache c = cpu_.descriptor(segment, Access::read, true, false, why);
    if (!why.empty()) fault("a far jump to " + why);
    cpu_.cs = c;
}

void SimulatedPC::load_segment(pmconf::SegmentRegister reg, uint16_t value)
{
    advance(cycles(cpu_.protected_mode() ? uint32_t{cycles_segment_load} : 2u));
    SegmentCache* target = reg == pmconf::SegmentRegister::ds ? &cpu_.ds
                           : reg == pmconf::SegmentRegister::es ? &cpu_.es
                                                                : &cpu_.ss;
    if (!cpu_.protected_mode()) {
        *target = Processor::real_segment(value);
        return;
    }
    bool stack = reg == pmconf::SegmentRegister::ss;
    if (!stack && (value & 0xFFFC) == 0) {  // a null selector may stand in DS and ES
        *target = SegmentCache{value, 0, 0, 0};
        return;
    }
    std::string why;
    SegmentCache c = cpu_.descriptor(value, Access::read, false, stack, why);
    if (!why.empty()) fault(std::string("loading ") + segment_name(reg) + " with " + why);
    *target = c;
}

void SimulatedPC::clear_direction_flag()
{
    advance(cycles(cycles_flag));
    cpu_.direction_flag = false;
}

uint16_t SimulatedPC::stack_pointer() { return cpu_.sp; }
void SimulatedPC::set_stack_pointer(uint16_t sp)
{
    advance(cycles(cycles_flag));
    cpu_.sp = sp;
}

void SimulatedPC::push_word(uint16_t value)
{
    advance(cycles(cycles_push));
    cpu_.sp = static_cast<uint16_t>(cpu_.sp - 2);
    memory_.write(cpu_.stack_address(cpu_.sp), static_cast<uint8_t>(value));
    memory_.write(cpu_.stack_address(static_cast<uint16_t>(cpu_.sp + 1)), static_cast<uint8_t>(value >> 8));
}

void SimulatedPC::push_all()
{
    require_instruction("PUSHA", true, false, false);
    advance(cycles(cycles_push_all));
    uint16_t original_sp = cpu_.sp;
    for (int i = 0; i < 8; ++i) {
        uint16_t v = i == 4 ? original_sp : cpu_.regs[i];
        cpu_.sp = static_cast<uint16_t>(cpu_.sp - 2);
        memory_.write(cpu_.stack_address(cpu_.sp), static_cast<uint8_t>(v));
        memory_.write(cpu_.stack_address(static_cast<uint16_t>(cpu_.sp + 1)), static_cast<uint8_t>(v >> 8));
    }
}

uint16_t SimulatedPC::flags_word() { return cpu_.flags(); }

bool SimulatedPC::push_sp_stores_decremented() { return cpu_.type() == CpuType::i8086; }

FarPointer SimulatedPC::continuation_address(pmconf::Continuation which)
{
    switch (which) {
    case pmconf::Continuation::code9: return {code9_continuation, code_segment};
    case pmconf::Continuation::codeA: return {codeA_continuation, code_segment};
    case pmconf::Continuation::touchdown: return {touchdown_continuation, code_segment};
    }
    return {0, 0};
}

FarPointer SimulatedPC::tick_handler_address(uint16_t* counter, FarPointer* chain)
{
    tick_counter_ = counter;
    tick_chain_ = chain;
    return {tick_handler, code_segment};
}

}  // namespace simpc
