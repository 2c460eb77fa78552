// The round trips (round_trips.h): series of switches with the analysis's own
// switch engine and the DOS machine binding, returning by code A (processor
// shutdown, shutdown code 0Ah, resumed through 40:67h), by the 386 switch and by
// code 9 (shutdown code 09h, resumed through a stack frame), each trip checked
// for what the engine promises; the binding's return routine called directly;
// and resets of our own (processor shutdown, keyboard controller, port 92h) with
// codes 0Ah, 05h and 09h, which show what the BIOS restart leaves. Every line
// names the trip and says "ok" or what was wrong, then what the BIOS left in
// CMOS register 0Fh (and for the resets of our own, in the 8259 masks and the
// A20 gate): those differ from BIOS to BIOS, and the tests hold each to its own.
// The code-9 part comes last, behind the line "code 9: switching": a BIOS that
// does not implement shutdown code 09h stops there.
#include "dos/boot/round_trips.h"

#include <stdint.h>

#include "analysis/a20.h"
#include "analysis/analysis.h"
#include "analysis/hw_8042.h"
#include "analysis/hw_8259.h"
#include "analysis/hw_cmos.h"
#include "analysis/hw_cpu.h"
#include "analysis/hw_port92.h"
#include "analysis/run_context.h"
#include "analysis/state.h"
#include "analysis/switch_engine.h"

// trips.asm
extern "C" {
uint32_t boot_checked_trip(void (*trip)());
void boot_resume_directly();
void boot_reset_and_resume();
extern char boot_reset_back[];
extern char boot_reset_back_through_frame[];
extern uint16_t boot_reset_frame;
extern uint16_t boot_reset_port;
extern uint8_t boot_reset_value;
// AX, CX and DX in the frame of code 09h, checked where it comes back.
constinit uint16_t boot_frame_marks[3] = {0xA1A2, 0xC1C2, 0xD5D6};
}

namespace pmconf {

namespace {

constexpr uint8_t cmos_shutdown_register = 0x0F;
constexpr unsigned engine_trips = 6;
constexpr unsigned code9_trips = 3;

// How a reset of our own resets the processor.
enum class Reset : uint8_t { by_shutdown, by_kbc, by_port92 };

void put_hex(uint32_t value, int digits)
{
    char text[9];
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    text[digits] = '\0';
    report(text);
}

void put_decimal(unsigned value)
{
    char text[6];
    int n = 6;
    text[--n] = '\0';
    do {
        text[--n] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && n > 0);
    report(text + n);
}

uint8_t cmos_read(PortServices& ports, uint8_t reg)
{
    select_cmos_register(ports, reg);
    return ports.port_in(cmos_data);
}

void cmos_write(PortServices& ports, uint8_t reg, uint8_t value)
{
    select_cmos_register(ports, reg);
    ports.port_out_and_pause(cmos_data, value, 3);
}

struct Segments {
    uint16_t cs, ds, es, ss;
    bool operator==(const Segments&) const = default;
};

Segments segments_now()
{
    Segments s;
    asm volatile("movw %%cs, %0\n\tmovw %%ds, %1\n\tmovw %%es, %2\n\tmovw %%ss, %3"
                 : "=r"(s.cs), "=r"(s.ds), "=r"(s.es), "=r"(s.ss));
    return s;
}

// What boot_checked_trip calls without arguments.
const MachineServices* the_machine = nullptr;
AnalysisRun* the_run = nullptr;

extern "C" void one_switch() { switch_series(*the_run, 1); }

uint16_t offset_of(const char* label) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(label)); }

// The far pointer at 40:67h, written in real mode.
void set_restart_pointer(MemoryServices& memory, FarPointer to)
{
    memory.write_word(FarPointer{bios_restart_offset, 0}, to.offset);
    memory.write_word(FarPointer{bios_restart_segment, 0}, to.segment);
}

// The way back of the binding's code-A return, for boot_resume_directly.
void prepare_code_a_return(const MachineServices& m)
{
    write_cmos_shutdown(*m.ports, shutdown_codeA);
    set_restart_pointer(*m.memory, m.restart->continuation_address(Continuation::codeA));
}

// A reset of our own for boot_reset_and_resume, with interrupts off: the
// shutdown code, the way back (for code 09h a frame on the analysis stack, as
// the BIOS restart pops it: ES, DS, the eight general registers, an interrupt
// frame), and the port write that resets.
void prepare_own_reset(const MachineServices& m, uint8_t code, Reset how)
{
    write_cmos_shutdown(*m.ports, code);
    ProgramSegments segs = m.memory->program_segments();
    if (code == shutdown_code9) {
        StackServices& stack = *m.stack;
        stack.set_stack_pointer(analysis_stack_top);
        stack.push_word(static_cast<uint16_t>(stack.flags_word() & ~flags_interrupt));
        stack.push_word(segs.code);
        stack.push_word(offset_of(boot_reset_back_through_frame));
        // In the order of the push-all instruction: AX, CX, DX, BX, SP, BP, SI, DI.
        for (uint16_t value : boot_frame_marks) stack.push_word(value);
        for (int i = 0; i < 5; ++i) stack.push_word(0);
        stack.push_word(segs.data);  // DS
        stack.push_word(segs.data);  // ES
        set_restart_pointer(*m.memory, FarPointer{stack.stack_pointer(), segs.stack});
    } else {
        set_restart_pointer(*m.memory, FarPointer{offset_of(boot_reset_back), segs.code});
    }
    boot_reset_port = 0;
    if (how == Reset::by_kbc) {
        for (uint32_t i = 0; i < kbc_wait_limit && (m.ports->port_in(kbc_status) & kbc_input_full) != 0; ++i) {
        }
        boot_reset_port = kbc_status;
        boot_reset_value = kbc_pulse_reset;
    } else if (how == Reset::by_port92) {
        boot_reset_port = system_control_a;
        boot_reset_value = static_cast<uint8_t>(m.ports->port_in(system_control_a) | system_control_reset);
    }
}

void fail(bool& ok, const char* what)
{
    report(ok ? ": " : ", ");
    report(what);
    ok = false;
}

enum class Trip : uint8_t {
    engine,  // a switch of the engine: everything it promises is checked
    bios,    // a reset of our own: what the BIOS restart left is reported
};

// One trip: masks and the CMOS shutdown byte set to known values before it,
// the registers, stack, segments and flags checked after it, and for a switch
// of the engine also the masks, A20 and the analysis stack. The line says "ok"
// or what was wrong, then what the BIOS left.
void checked_trip(const char* name, unsigned number, Trip kind, void (*trip)(), uint16_t masks,
                  void (*prepare)(const MachineServices&) = nullptr)
{
    const MachineServices& m = *the_machine;
    m.processor->disable_interrupts();
    write_pic_masks(*m.ports, masks);
    cmos_write(*m.ports, cmos_shutdown_register, 0x00);
    if (prepare != nullptr) prepare(m);
    boot_reset_frame = 0;
    const Segments before = segments_now();
    volatile uint32_t canary[4] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u};

    uint32_t outcome = boot_checked_trip(trip);

    // The real-mode interrupts stay off until the line is written.
    m.processor->disable_interrupts();
    uint16_t flags = static_cast<uint16_t>(outcome >> 16);
    uint16_t masks_after = read_pic_masks(*m.ports);
    uint8_t shutdown_after = cmos_read(*m.ports, cmos_shutdown_register);
    report(name);
    report(" trip ");
    put_decimal(number);
    bool ok = true;
    if ((outcome & 0x01) != 0) fail(ok, "stack pointer moved");
    if ((outcome & 0x1E) != 0) fail(ok, "registers changed");
    if (canary[0] != 0x11223344u || canary[1] != 0x55667788u || canary[2] != 0x99AABBCCu || canary[3] != 0xDDEEFF00u)
        fail(ok, "stack contents changed");
    if ((flags & flags_interrupt) != 0) fail(ok, "interrupts enabled");
    if ((flags & flags_direction) != 0) fail(ok, "direction flag set");
    if (kind == Trip::engine && masks_after != masks) {
        fail(ok, "8259 masks ");
        put_hex(masks_after >> 8, 2);
        report("/");
        put_hex(masks_after & 0xFF, 2);
    }
    if (!(segments_now() == before)) fail(ok, "segment registers changed");
    if ((m.processor->store_msw() & msw_protection_enable) != 0) fail(ok, "still in protected mode");
    if (kind == Trip::engine && a20_is_on(*m.memory)) fail(ok, "A20 left on");
    if (kind == Trip::engine && m.stack->stack_pointer() != analysis_stack_top) fail(ok, "analysis stack not empty");
    if (boot_reset_frame != 0) {
        fail(ok, "frame of code 09h given back wrong ");
        put_hex(boot_reset_frame, 2);
    }
    if (ok) report(": ok");
    if (kind == Trip::bios) {
        report(", masks ");
        put_hex(masks_after >> 8, 2);
        report("/");
        put_hex(masks_after & 0xFF, 2);
        report(a20_is_on(*m.memory) ? ", A20 on" : ", A20 off");
    }
    report(", CMOS 0F ");
    put_hex(shutdown_after, 2);
    report("\n");
}

// Masks that differ from trip to trip, none of them all set or all clear.
uint16_t trip_masks(unsigned i)
{
    return static_cast<uint16_t>(((0xB8 ^ (i * 0x13)) & 0xFF) << 8 | ((0x9D ^ (i * 0x25)) & 0xFF));
}

void engine_series(const char* name, uint8_t method, unsigned trips)
{
    AnalysisState& s = the_run->state();
    for (unsigned i = 1; i <= trips; ++i) {
        s.switch_method = method;
        s.switch_flags = keep_8259_masks | mask_all_lines;
        checked_trip(name, i, Trip::engine, one_switch, trip_masks(i));
    }
}

// A reset of our own from A20 off; A20 is switched off again after it, and the
// analysis stack, which held the frame of code 09h, is empty again.
template <uint8_t code, Reset how> void own_reset_trip(const char* name)
{
    checked_trip(name, 1, Trip::bios, boot_reset_and_resume, 0xABB8,
                 [](const MachineServices& m) { prepare_own_reset(m, code, how); });
    a20_disable(*the_run);
    the_machine->stack->set_stack_pointer(analysis_stack_top);
}

}  // namespace

[[noreturn]] void run_round_trips(const MachineServices& m)
{
    // What the program found, put back at the end.
    m.processor->disable_interrupts();
    const uint16_t masks_found = read_pic_masks(*m.ports);
    m.processor->enable_interrupts();

    ProgramSegments segs = m.memory->program_segments();
    m.processor->load_segment(SegmentRegister::ss, segs.stack);
    m.stack->set_stack_pointer(analysis_stack_top);
    // The analysis's progress notes stay off.
    const AnalysisSettings quiet{false, false, false};
    BiosChecksum checksum;
    AnalysisRun run(m, quiet, checksum);
    the_machine = &m;
    the_run = &run;
    build_descriptor_tables(run);
    fresh_state(run.state());
    AnalysisState& s = run.state();
    s.entry.a20_enable_method = a20_kbc;
    s.enable_method = a20_kbc;
    s.disable_method = a20_kbc;
    report("round trips on this BIOS\n");

    engine_series("code A", method_codeA, engine_trips);
    engine_series("386", method_386, engine_trips);
    // The binding's return routine with nothing of the compiler's code between
    // it and the check, whose own saves would hide a register it loses.
    checked_trip("direct code A", 1, Trip::bios, boot_resume_directly, 0xABB8, prepare_code_a_return);
    a20_disable(run);

    own_reset_trip<shutdown_codeA, Reset::by_shutdown>("shutdown code 0A");
    own_reset_trip<shutdown_code5, Reset::by_shutdown>("shutdown code 05");
    own_reset_trip<shutdown_codeA, Reset::by_kbc>("8042 reset code 0A");
    own_reset_trip<shutdown_code5, Reset::by_kbc>("8042 reset code 05");
    own_reset_trip<shutdown_codeA, Reset::by_port92>("port 92h reset code 0A");
    own_reset_trip<shutdown_code5, Reset::by_port92>("port 92h reset code 05");

    report("code 9: switching\n");
    engine_series("code 9", method_code9, code9_trips);
    own_reset_trip<shutdown_code9, Reset::by_shutdown>("shutdown code 09");
    own_reset_trip<shutdown_code9, Reset::by_kbc>("8042 reset code 09");
    own_reset_trip<shutdown_code9, Reset::by_port92>("port 92h reset code 09");

    m.processor->disable_interrupts();
    write_pic_masks(*m.ports, masks_found);
    cmos_write(*m.ports, cmos_shutdown_register, 0x00);
    m.processor->enable_interrupts();
    report("done\n");
    report_end();
}

}  // namespace pmconf
