// The BIOS of the simulated PC: the vector table, the hardware-interrupt
// handlers, the restart by the CMOS shutdown code, and the BIOS services.
#include "simpc/bios.h"

#include "simpc/bios_rom.h"
#include "simpc/cmos.h"
#include "simpc/format_text.h"
#include "simpc/pic8259.h"

namespace simpc {

using pmconf::FarPointer;

namespace {

enum : uint8_t {
    shutdown_code9 = 0x09,  // restore SS:SP from 40:67h, unwind the frame there
    shutdown_codeA = 0x0A,  // jump through 40:67h
    vector_timer = 0x08,
};
constexpr uint16_t bios_segment = 0xF000;
constexpr uint32_t bda_restart_pointer = 0x467;  // 40:67h offset, 40:69h segment
constexpr uint32_t bda_tick_count = 0x46C;
constexpr uint32_t bda_midnight = 0x470;
constexpr uint32_t ticks_per_day = 0x1800B0;
constexpr uint16_t bios_stack_segment = 0x0000;  // where the power-on code runs its stack
constexpr uint16_t bios_stack_top = 0x0400;
constexpr unsigned max_jump_hops = 4;
constexpr unsigned max_handler_hops = 8;

uint32_t physical(FarPointer p) { return (uint32_t{p.segment} << 4) + p.offset; }
bool in_rom(uint32_t a) { return a >= BiosRom::base && a < PhysicalMemory::one_megabyte; }

}  // namespace

void Bios::power_on()
{
    for (uint32_t v = 0; v < 256; ++v) {
        memory_.write_word(v * 4, BiosRom::dummy_iret);
        memory_.write_word(v * 4 + 2, bios_segment);
    }
    memory_.write_word(vector_timer * 4, BiosRom::timer_handler);
}

// The CMOS through its ports. The index byte also sets the non-maskable
// interrupt: the restart keeps it off (the program that resumes turns it back
// on), the clock service leaves it on.
uint8_t Bios::cmos_read(uint8_t index)
{
    bus_.write(CMOS_INDEX, index);
    return bus_.read(CMOS_DATA);
}

void Bios::cmos_write(uint8_t index, uint8_t value)
{
    bus_.write(CMOS_INDEX, index);
    bus_.write(CMOS_DATA, value);
}

// ---- hardware interrupts --------------------------------------------------------

void Bios::hardware_interrupt(uint8_t vector)
{
    ++interrupts_;
    FarPointer handler = cpu_.enter_interrupt(vector);
    const FarPointer bios_timer{BiosRom::timer_handler, bios_segment};
    const FarPointer bios_iret{BiosRom::dummy_iret, bios_segment};
    for (unsigned hop = 0;; ++hop) {
        clock_.elapse(cost_.interrupt);
        if (hop == max_handler_hops)
            board_.hang(format("the handlers of interrupt %02Xh chain to each other without end", vector));
        if (ProgramLayout::same(handler, bios_timer) && vector == vector_timer) {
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
        if (ProgramLayout::same(handler, bios_iret)) break;  // nobody ends the interrupt: the line stays in service
        if (program_ticks_.runs_at(handler)) {
            handler = program_ticks_.run();
            continue;
        }
        board_.hang(
            format("interrupt %02Xh went to %s, where no handler is loaded", vector, far_address(handler).c_str()));
    }
    cpu_.return_from_interrupt();
}

// ---- the restart ------------------------------------------------------------------

FarPointer Bios::restart(const uint8_t reset_code[5])
{
    const FarPointer reset_vector{BiosRom::reset_vector, bios_segment};
    FarPointer from = reset_vector;
    uint8_t code[5];
    for (unsigned i = 0; i < 5; ++i) code[i] = reset_code[i];
    if (code[0] != BiosRom::far_jump_opcode) return power_on_self_test();
    for (unsigned hop = 0;; ++hop) {
        FarPointer target{static_cast<uint16_t>(code[1] | code[2] << 8), static_cast<uint16_t>(code[3] | code[4] << 8)};
        uint32_t at = memory_.decode(physical(target));
        if (in_rom(at)) return power_on_self_test();
        if (ProgramLayout::continuation_at(target)) return target;
        if (hop == max_jump_hops)
            board_.hang("after the processor reset, the far jumps from " + far_address(from) + " lead on without end");
        for (unsigned i = 0; i < 5; ++i) code[i] = memory_.read(at + i);
        if (code[0] != BiosRom::far_jump_opcode) {
            board_.hang(
                format("after the processor reset, the far jump at %s led to %s, which holds %02Xh, not a far "
                       "jump",
                       far_address(from).c_str(), far_address(target).c_str(), code[0]));
        }
        from = target;
    }
}

// The BIOS's power-on code after a reset: it reads and clears the shutdown
// code, runs the profile's quirks, and either resumes the interrupted program
// (codes 09h and 0Ah, when honoured) or boots the machine afresh.
FarPointer Bios::power_on_self_test()
{
    const RestartProfile& r = profile_.restart;
    clock_.advance(microseconds(r.reset_us));
    uint8_t code = cmos_read(CMOS_NMI_DISABLE | CMOS_RESET_CODE);
    cmos_write(CMOS_NMI_DISABLE | CMOS_RESET_CODE, 0);
    cpu_.set_real_stack(bios_stack_segment, bios_stack_top);
    if (r.enables_interrupts) {
        cpu_.set_interrupt_flag(true);
        clock_.advance(microseconds(10));
    }
    if (r.sets_master_mask) bus_.write(PIC1_DATA, *r.sets_master_mask);
    if (r.sets_slave_mask) bus_.write(PIC2_DATA, *r.sets_slave_mask);

    if (code == shutdown_code9 && r.honours_code9) {
        clock_.advance(microseconds(r.code9_us));
        cpu_.set_real_stack(memory_.read_word(bda_restart_pointer + 2), memory_.read_word(bda_restart_pointer));
        unsigned before = r.code9_unwind == Code9Unwind::standard ? 2 : 1;
        unsigned after = r.code9_unwind == Code9Unwind::standard ? 0 : 2;
        for (unsigned i = 0; i < before; ++i) cpu_.pop_word();
        cpu_.pop_all();
        for (unsigned i = 0; i < after; ++i) cpu_.pop_word();
        FarPointer target;
        target.offset = cpu_.pop_word();
        target.segment = cpu_.pop_word();
        cpu_.restore_flags(cpu_.pop_word());
        return target;
    }
    if (code == shutdown_codeA && r.honours_codeA) {
        clock_.advance(microseconds(r.codeA_us));
        return FarPointer{memory_.read_word(bda_restart_pointer), memory_.read_word(bda_restart_pointer + 2)};
    }
    board_.hang(
        format("the BIOS found shutdown code %02Xh in CMOS register 0Fh%s and booted the machine afresh (a "
               "cold boot)",
               code, code == shutdown_code9 || code == shutdown_codeA ? ", which this BIOS does not honour," : ""));
}

// ---- services ------------------------------------------------------------------

bool Bios::bios_watchdog_disable()
{
    cpu_.software_interrupt(0x15, "the BIOS system services");
    clock_.advance(cost_.bios_call);
    return profile_.ps2;  // an AT BIOS answers AH = 86h with carry set
}

pmconf::ClockTime Bios::bios_read_clock()
{
    cpu_.software_interrupt(0x1A, "the BIOS clock services");
    clock_.advance(cost_.bios_call);
    return {cmos_read(CMOS_HOURS), cmos_read(CMOS_MINUTES), cmos_read(CMOS_SECONDS)};
}

}  // namespace simpc
