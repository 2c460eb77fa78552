// The round-trip check on a real BIOS, booted from a floppy image: series of
// switches with the analysis's own switch engine and the DOS machine binding,
// returning by code A (processor reset, shutdown code 0Ah, resumed through
// 40:67h) and by the 386 switch, each trip checked for what the engine
// promises; the same BIOS restart after a reset by the keyboard controller,
// with codes 0Ah and 05h; then one code-9 switch, which shows what this BIOS does with
// shutdown code 09h. Every line goes to port E9h; the last one is "done" (or
// nothing, when the BIOS does not come back from code 09h).
#include <stdint.h>

#include "analysis/a20.h"
#include "analysis/analysis.h"
#include "analysis/machine_services.h"
#include "analysis/run_context.h"
#include "analysis/state.h"
#include "analysis/switch_engine.h"

extern "C" {
uint32_t boot_checked_trip(void (*trip)());
void boot_kbc_reset_and_resume(uint8_t shutdown_code);
[[noreturn]] void boot_main();
// A call of a pure virtual function: no correct program gets here.
void __cxa_pure_virtual()
{
    for (;;) asm volatile("cli\n\thlt");
}
}

namespace {

using namespace pmconf;

enum : uint16_t {
    debug_port = 0xE9,
    emulator_control_port = 0x8900,  // "Shutdown" written here ends the emulator
    pic_master_mask = 0x21,
    pic_slave_mask = 0xA1,
    cmos_index = 0x70,
    cmos_data = 0x71,
    flags_interrupt = 0x0200,
    flags_direction = 0x0400,
    msw_protection = 0x0001,
};
constexpr uint8_t cmos_shutdown_status = 0x0F;
constexpr uint8_t a20_port92_method = 2;

void put(const char* text)
{
    while (*text != '\0') machine().ports->port_out(debug_port, static_cast<uint8_t>(*text++));
}

void put_hex(uint32_t value, int digits)
{
    char text[9];
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    text[digits] = '\0';
    put(text);
}

void put_decimal(unsigned value)
{
    char text[6];
    int n = 0;
    do {
        text[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char out[2] = {0, 0};
    while (n > 0) {
        out[0] = text[--n];
        put(out);
    }
}

uint8_t cmos_read(uint8_t reg)
{
    machine().ports->port_out(cmos_index, reg);
    machine().ports->io_delay(3);
    return machine().ports->port_in(cmos_data);
}

void cmos_write(uint8_t reg, uint8_t value)
{
    machine().ports->port_out(cmos_index, reg);
    machine().ports->io_delay(3);
    machine().ports->port_out(cmos_data, value);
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

// The run of boot_main, for the trips that boot_checked_trip calls without
// arguments.
AnalysisRun* the_run = nullptr;

extern "C" void one_switch() { switch_series(*the_run, 1); }

extern "C" void kbc_reset_code_a() { boot_kbc_reset_and_resume(0x0A); }

extern "C" void kbc_reset_code_5() { boot_kbc_reset_and_resume(0x05); }

void fail(bool& ok, const char* what)
{
    put(ok ? ": " : ", ");
    put(what);
    ok = false;
}

enum class Trip : uint8_t {
    engine,  // a switch of the engine: everything it promises is checked
    bios,    // a reset of our own: what the BIOS restart left is reported
};

// One trip: masks and the CMOS shutdown byte set to known values before it,
// the registers, stack, segments and flags checked after it, and for a switch
// of the engine also the masks, A20 and the analysis stack. The line says "ok"
// or what was wrong; for a BIOS trip it goes on with the masks and A20 found.
void checked_trip(const char* name, unsigned number, Trip kind, void (*trip)(), uint8_t master_mask, uint8_t slave_mask,
                  uint8_t shutdown_status_after)
{
    const MachineServices& m = machine();
    m.processor->disable_interrupts();
    m.ports->port_out(pic_master_mask, master_mask);
    m.ports->io_delay(3);
    m.ports->port_out(pic_slave_mask, slave_mask);
    m.ports->io_delay(3);
    cmos_write(cmos_shutdown_status, 0x00);
    const Segments before = segments_now();
    volatile uint32_t canary[4] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u};

    uint32_t outcome = boot_checked_trip(trip);

    // The real-mode interrupts stay off until the line is written.
    m.processor->disable_interrupts();
    uint16_t flags = static_cast<uint16_t>(outcome >> 16);
    uint8_t master_after = m.ports->port_in(pic_master_mask);
    uint8_t slave_after = m.ports->port_in(pic_slave_mask);
    uint8_t shutdown_after = cmos_read(cmos_shutdown_status);
    put(name);
    put(" trip ");
    put_decimal(number);
    bool ok = true;
    if ((outcome & 0x01) != 0) fail(ok, "stack pointer moved");
    if ((outcome & 0x1E) != 0) fail(ok, "registers changed");
    if (canary[0] != 0x11223344u || canary[1] != 0x55667788u || canary[2] != 0x99AABBCCu || canary[3] != 0xDDEEFF00u)
        fail(ok, "stack contents changed");
    if ((flags & flags_interrupt) != 0) fail(ok, "interrupts enabled");
    if ((flags & flags_direction) != 0) fail(ok, "direction flag set");
    if (kind == Trip::engine && (master_after != master_mask || slave_after != slave_mask)) {
        fail(ok, "8259 masks ");
        put_hex(master_after, 2);
        put("/");
        put_hex(slave_after, 2);
    }
    if (!(segments_now() == before)) fail(ok, "segment registers changed");
    if ((m.processor->store_msw() & msw_protection) != 0) fail(ok, "still in protected mode");
    if (kind == Trip::engine && a20_is_on(*m.memory)) fail(ok, "A20 left on");
    if (kind == Trip::engine && m.stack->stack_pointer() != analysis_stack_top) fail(ok, "analysis stack not empty");
    if (shutdown_after != shutdown_status_after) {
        fail(ok, "CMOS shutdown byte ");
        put_hex(shutdown_after, 2);
    }
    if (ok) put(": ok");
    if (kind == Trip::bios) {
        put(", masks ");
        put_hex(master_after, 2);
        put("/");
        put_hex(slave_after, 2);
        put(a20_is_on(*m.memory) ? ", A20 on" : ", A20 off");
    }
    put("\n");
}

void series(const char* name, uint8_t method, unsigned trips, uint8_t shutdown_status_after)
{
    AnalysisState& s = the_run->state();
    for (unsigned i = 1; i <= trips; ++i) {
        s.switch_method = method;
        s.switch_flags = keep_8259_masks | mask_all_lines;
        // Masks that differ from trip to trip, none of them all set or all clear.
        uint8_t master = static_cast<uint8_t>(0xB8 ^ (i * 0x13));
        uint8_t slave = static_cast<uint8_t>(0x9D ^ (i * 0x25));
        checked_trip(name, i, Trip::engine, one_switch, master, slave, shutdown_status_after);
    }
}

[[noreturn]] void end_emulation()
{
    put("done\n");
    for (const char* c = "Shutdown"; *c != '\0'; ++c)
        machine().ports->port_out(emulator_control_port, static_cast<uint8_t>(*c));
    for (;;) asm volatile("cli\n\thlt");
}

}  // namespace

extern "C" [[noreturn]] void boot_main()
{
    const MachineServices& m = machine();
    ProgramSegments segs = m.memory->program_segments();
    m.processor->load_segment(SegmentRegister::ss, segs.stack);
    m.stack->set_stack_pointer(analysis_stack_top);
    // The analysis's progress notes stay off: no DOS prints them here.
    const AnalysisSettings quiet{false, false, false};
    BiosChecksum checksum;
    AnalysisRun run(m, quiet, checksum);
    the_run = &run;
    build_descriptor_tables(run);
    fresh_state(run.state());
    AnalysisState& s = run.state();
    s.entry.a20_enable_method = a20_port92_method;
    s.enable_method = a20_port92_method;
    s.disable_method = a20_port92_method;
    put("round trips on this BIOS\n");

    // The BIOS restart clears the shutdown byte that the engine set to 0Ah;
    // the 386 switch leaves it as it was.
    series("code A", method_codeA, 6, 0x00);
    series("386", method_386, 6, 0x00);

    // The same restart after the keyboard controller's reset line instead of a
    // processor shutdown, with code 0Ah and with 05h, from A20 off: what the
    // BIOS leaves in the masks and the A20 gate is reported.
    checked_trip("8042 reset code 0A", 1, Trip::bios, kbc_reset_code_a, 0xAB, 0xB8, 0x00);
    a20_disable(run);
    checked_trip("8042 reset code 05", 1, Trip::bios, kbc_reset_code_5, 0xAB, 0xB8, 0x00);
    a20_disable(run);

    put("code 9: switching\n");
    s.switch_method = method_code9;
    s.switch_flags = keep_8259_masks | mask_all_lines;
    one_switch();
    put("code 9: back in real mode\n");
    end_emulation();
}
