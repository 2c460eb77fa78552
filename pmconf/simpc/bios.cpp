// The BIOS of the simulated PC: hardware interrupts through the vector table,
// the processor shutdown and the motherboard's reset, the restart by the CMOS
// shutdown code, and the BIOS services the analysis calls.
#include <cstring>

#include "format_text.h"
#include "simulated_pc.h"

namespace simpc {

using pmconf::FarPointer;

namespace {

enum : uint8_t {
    shutdown_code9 = 0x09,  // restore SS:SP from 40:67h, unwind the frame there
    shutdown_codeA = 0x0A,  // jump through 40:67h
    vector_breakpoint = 0x03,
    vector_double_fault = 0x08,
    vector_general_protection = 0x0D,
    vector_timer = 0x08,
};
constexpr uint32_t bda_restart_pointer = 0x467;  // 40:67h offset, 40:69h segment
constexpr uint32_t bda_tick_count = 0x46C;
constexpr uint32_t bda_midnight = 0x470;
constexpr uint32_t ticks_per_day = 0x1800B0;
constexpr uint16_t bios_stack_segment = 0x0000;  // where the power-on code runs its stack
constexpr uint16_t bios_stack_top = 0x0400;
constexpr unsigned max_jump_hops = 4;
constexpr unsigned max_handler_hops = 8;

bool operator==(FarPointer a, FarPointer b) { return a.offset == b.offset && a.segment == b.segment; }
uint32_t physical(FarPointer p) { return (uint32_t{p.segment} << 4) + p.offset; }
bool in_rom(uint32_t a) { return a >= BiosRom::base && a < PhysicalMemory::one_megabyte; }

std::string address(FarPointer p) { return format("%04X:%04X", p.segment, p.offset); }

const char* continuation_name(pmconf::Continuation c)
{
    switch (c) {
    case pmconf::Continuation::code9: return "code-9";
    case pmconf::Continuation::codeA: return "code-A";
    case pmconf::Continuation::touchdown: return "Touchdown";
    }
    return "?";
}

}  // namespace

constexpr pmconf::Continuation all_continuations[] = {pmconf::Continuation::code9, pmconf::Continuation::codeA,
                                                      pmconf::Continuation::touchdown};

const pmconf::Continuation* SimulatedPC::continuation_at(FarPointer at)
{
    for (const pmconf::Continuation& c : all_continuations)
        if (continuation_address(c) == at) return &c;
    return nullptr;
}

std::string SimulatedPC::describe(FarPointer at)
{
    const pmconf::Continuation* c = continuation_at(at);
    return address(at) + (c ? std::string(" (the ") + continuation_name(*c) + " continuation)" : "");
}

// ---- hardware interrupts --------------------------------------------------------

void SimulatedPC::timer_ticks()
{
    if (timer_.take_ticks(now_) > 0) pic_.raise(0);
}

void SimulatedPC::deliver_interrupts()
{
    if (delivering_) return;
    irq_check_ = false;
    delivering_ = true;
    while (cpu_.interrupt_flag) {
        int vector = pic_.pending_vector();
        if (vector < 0) break;
        if (cpu_.protected_mode()) {
            std::string why;
            if (exception_shuts_down(static_cast<uint8_t>(vector), why))
                hang(format("a hardware interrupt (vector %02Xh) arrived in protected mode with interrupts "
                            "enabled, and the processor shut down",
                            vector));
            hang(why);
        }
        pic_.acknowledge();
        run_interrupt_handlers(static_cast<uint8_t>(vector));
    }
    delivering_ = false;
}

// The interrupt in real mode: flags, CS and IP on the stack, the handler the
// vector table names, and its interrupt return. Only handlers that this
// machine knows can run: the BIOS's own, and the analysis's tick counter.
void SimulatedPC::run_interrupt_handlers(uint8_t vector)
{
    ++counters_.interrupts;
    if (cpu_.type() != CpuType::i8086 && uint32_t{vector} * 4 + 3 > cpu_.idtr.limit)
        hang(format("a hardware interrupt (vector %02Xh) found an interrupt table too short for it, and the "
                    "processor shut down",
                    vector));
    uint32_t entry = cpu_.idtr.base + uint32_t{vector} * 4;
    FarPointer handler{memory_.read_word(entry), memory_.read_word(entry + 2)};
    uint16_t saved_sp = cpu_.sp;
    uint16_t frame[3] = {0, cpu_.cs.value, cpu_.flags()};  // IP, CS, flags
    for (int i = 2; i >= 0; --i) {
        cpu_.sp = static_cast<uint16_t>(cpu_.sp - 2);
        memory_.write_word(cpu_.stack_address(cpu_.sp), frame[i]);
    }
    cpu_.interrupt_flag = false;
    const FarPointer bios_timer{BiosRom::timer_handler, 0xF000};
    const FarPointer bios_iret{BiosRom::dummy_iret, 0xF000};
    const FarPointer counting{tick_handler, code_segment};
    for (unsigned hop = 0;; ++hop) {
        now_ += cycles(cycles_interrupt);
        if (hop == max_handler_hops)
            hang(format("the handlers of interrupt %02Xh chain to each other without end", vector));
        if (handler == bios_timer && vector == vector_timer) {
            uint32_t ticks = memory_.read_word(bda_tick_count) | uint32_t{memory_.read_word(bda_tick_count + 2)} << 16;
            if (++ticks >= ticks_per_day) {
                ticks = 0;
                memory_.write(bda_midnight, 1);
            }
            memory_.write_word(bda_tick_count, static_cast<uint16_t>(ticks));
            memory_.write_word(bda_tick_count + 2, static_cast<uint16_t>(ticks >> 16));
            bus_.write(PIC1_COMMAND, PIC_EOI);
            break;
        }
        if (handler == bios_iret) break;  // nobody ends the interrupt: the line stays in service
        if (handler == counting && tick_counter_ && tick_chain_) {
            ++counters_.ticks_counted;
            uint16_t count;
            std::memcpy(&count, tick_counter_, sizeof count);
            if (count != 0xFFFF) ++count;
            std::memcpy(tick_counter_, &count, sizeof count);
            std::memcpy(&handler, tick_chain_, sizeof handler);
            continue;
        }
        hang(format("interrupt %02Xh went to %s, where no handler is loaded", vector, address(handler).c_str()));
    }
    cpu_.sp = saved_sp;
    cpu_.interrupt_flag = (frame[2] & FLAGS_IF) != 0;
}

// ---- shutdown ----------------------------------------------------------------

// Whether an exception with this vector shuts the processor down: in protected
// mode when neither it, nor the general-protection fault, nor the double fault
// finds a present gate within the interrupt table's limit; in real mode when
// the table's limit does not cover the vector. When a handler would run
// instead, `why` says so: the simulated PC runs no handler code.
bool SimulatedPC::exception_shuts_down(uint8_t vector, std::string& why)
{
    if (cpu_.type() == CpuType::i8086) {
        why = format("the 8086 took interrupt %02Xh through its vector table and halted", vector);
        return false;
    }
    if (!cpu_.protected_mode()) {
        if (uint32_t{vector} * 4 + 3 > cpu_.idtr.limit) return true;
        FarPointer h{memory_.read_word(cpu_.idtr.base + vector * 4u), memory_.read_word(cpu_.idtr.base + vector * 4u + 2)};
        why = format("interrupt %02Xh was taken in real mode, through the vector table to %s, and the processor "
                     "halted for ever behind it",
                     vector, address(h).c_str());
        return false;
    }
    for (uint8_t v : {vector, uint8_t{vector_general_protection}, uint8_t{vector_double_fault}}) {
        if (uint32_t{v} * 8 + 7 > cpu_.idtr.limit) continue;
        uint8_t access = memory_.read(cpu_.idtr.base + v * 8u + 5);
        if (access & DESC_PRESENT) {
            why = format("a protected-mode interrupt gate is present for vector %02Xh, so a handler the "
                         "simulated PC does not run took the exception",
                         v);
            return false;
        }
    }
    return true;
}

void SimulatedPC::breakpoint_and_resume(pmconf::Continuation expected)
{
    advance(cycles(cycles_software_interrupt));
    std::string why;
    if (!exception_shuts_down(vector_breakpoint, why)) hang("the breakpoint did not reset the processor: " + why);

    FarPointer landed = reset_and_restart();
    FarPointer wanted = continuation_address(expected);
    if (!(landed == wanted))
        hang("after the processor reset, execution arrived at " + describe(landed) + " instead of the " +
             continuation_name(expected) + " continuation at " + address(wanted));
    if (expected == pmconf::Continuation::code9) {
        if (cpu_.ss.value != protected_entry_ss_ || cpu_.sp != protected_entry_sp_) {
            hang(format("the code-9 restart left the stack at %04X:%04X, not at %04X:%04X where it was when "
                        "protected mode was entered: the frame does not fit this BIOS",
                        cpu_.ss.value, cpu_.sp, protected_entry_ss_, protected_entry_sp_));
        }
    }
    cpu_.cs = Processor::real_segment(landed.segment);
}

// The motherboard sees the shutdown cycle and resets the processor, which
// starts at FFFF0h. The far jumps from there are followed through memory: into
// the ROM means the BIOS's power-on code runs; into RAM means code that the
// analysis placed there (the Touchdown patch) runs, and it must be a far jump
// again unless it is one of the analysis's continuations.
FarPointer SimulatedPC::reset_and_restart()
{
    ++counters_.resets;
    advance(cycles(cycles_interrupt));
    cpu_.reset();
    FarPointer from{BiosRom::reset_vector, 0xF000};
    // The first fetch still sees the ROM as the analysis left it, then the
    // reset clears the Touchdown latch.
    uint8_t code[5];
    for (unsigned i = 0; i < 5; ++i) code[i] = rom_.peek(static_cast<uint16_t>(BiosRom::reset_vector + i));
    rom_.processor_reset();
    if (code[0] != BiosRom::far_jump_opcode) return power_on_self_test();
    for (unsigned hop = 0;; ++hop) {
        FarPointer target{static_cast<uint16_t>(code[1] | code[2] << 8), static_cast<uint16_t>(code[3] | code[4] << 8)};
        uint32_t at = memory_.decode(physical(target));
        if (in_rom(at)) return power_on_self_test();
        if (continuation_at(target)) return target;
        if (hop == max_jump_hops)
            hang("after the processor reset, the far jumps from " + address(from) + " lead on without end");
        for (unsigned i = 0; i < 5; ++i) code[i] = memory_.read(at + i);
        if (code[0] != BiosRom::far_jump_opcode) {
            hang(format("after the processor reset, the far jump at %s led to %s, which holds %02Xh, not a far jump",
                        address(from).c_str(), address(target).c_str(), code[0]));
        }
        from = target;
    }
}

uint16_t SimulatedPC::restart_pop()
{
    uint16_t v = static_cast<uint16_t>(memory_.read(cpu_.stack_address(cpu_.sp)) |
                                       memory_.read(cpu_.stack_address(static_cast<uint16_t>(cpu_.sp + 1))) << 8);
    cpu_.sp = static_cast<uint16_t>(cpu_.sp + 2);
    return v;
}

// The BIOS's power-on code after a reset: it reads and clears the shutdown
// code, runs the profile's quirks, and either resumes the interrupted program
// (codes 09h and 0Ah, when honoured) or boots the machine afresh.
FarPointer SimulatedPC::power_on_self_test()
{
    const RestartProfile& r = profile_.restart;
    advance(microseconds(r.reset_us));
    uint8_t code = cmos_.shutdown_code();
    cmos_.set_shutdown_code(0);
    cpu_.ss = Processor::real_segment(bios_stack_segment);
    cpu_.sp = bios_stack_top;
    if (r.enables_interrupts) {
        cpu_.interrupt_flag = true;
        irq_check_ = true;
        advance(microseconds(10));
    }
    if (r.sets_master_mask) bus_.write(PIC1_DATA, *r.sets_master_mask);
    if (r.sets_slave_mask) bus_.write(PIC2_DATA, *r.sets_slave_mask);

    if (code == shutdown_code9 && r.honours_code9) {
        advance(microseconds(r.code9_us));
        cpu_.ss = Processor::real_segment(memory_.read_word(bda_restart_pointer + 2));
        cpu_.sp = memory_.read_word(bda_restart_pointer);
        unsigned before = r.code9_unwind == Code9Unwind::standard ? 2 : 1;
        unsigned after = r.code9_unwind == Code9Unwind::standard ? 0 : 2;
        for (unsigned i = 0; i < before; ++i) restart_pop();
        uint16_t regs[8];
        for (int i = 7; i >= 0; --i) regs[i] = restart_pop();  // pop-all: DI first, SP discarded
        for (int i = 0; i < 8; ++i)
            if (i != 4) cpu_.regs[i] = regs[i];
        for (unsigned i = 0; i < after; ++i) restart_pop();
        FarPointer target;
        target.offset = restart_pop();
        target.segment = restart_pop();
        uint16_t flags = restart_pop();
        cpu_.interrupt_flag = (flags & FLAGS_IF) != 0;
        cpu_.direction_flag = (flags & FLAGS_DF) != 0;
        return target;
    }
    if (code == shutdown_codeA && r.honours_codeA) {
        advance(microseconds(r.codeA_us));
        return FarPointer{memory_.read_word(bda_restart_pointer), memory_.read_word(bda_restart_pointer + 2)};
    }
    hang(format("the BIOS found shutdown code %02Xh in CMOS register 0Fh%s and booted the machine afresh (a cold boot)",
                code, code == shutdown_code9 || code == shutdown_codeA ? ", which this BIOS does not honour," : ""));
}

// ---- BIOS services ------------------------------------------------------------

bool SimulatedPC::bios_watchdog_disable()
{
    require_real_mode_service(0x15, "the BIOS system services");
    advance(cycles(cycles_bios_call));
    return profile_.ps2;  // an AT BIOS answers AH = 86h with carry set
}

pmconf::ClockTime SimulatedPC::bios_read_clock()
{
    require_real_mode_service(0x1A, "the BIOS clock services");
    advance(cycles(cycles_bios_call));
    BcdTime t = cmos_.time();
    return {t.hours, t.minutes, t.seconds};
}

}  // namespace simpc
