// Checks the real machine binding on the machine it runs on, one line per
// check: far memory and the program's segments, the ROM scans, the A20 gate of port 92h, a
// round trip through protected mode with the analysis's own switch engine and
// the 386 return, the vector-08h tick counter, the clock, expanded memory, and
// the key and line input from a redirected standard input (whose end, last of
// all, ends the program as a Ctrl-C would).
#include <stdio.h>
#include <string.h>

#include "analysis/a20.h"
#include "analysis/hw_8259.h"
#include "analysis/hw_port92.h"
#include "analysis/hw_rom.h"
#include "analysis/machine_services.h"
#include "analysis/run_context.h"
#include "analysis/state.h"
#include "analysis/switch_engine.h"
#include "entry/machine_entry.h"

using namespace pmconf;

namespace {

void report(const char* what, bool ok) { printf("%-28s %s\n", what, ok ? "ok" : "FAILED"); }

uint16_t current_ds()
{
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return ds;
}

// BIOS data area 40:6Ch, the timer ticks since midnight. read_word takes the
// two bytes one at a time, so the read is made with interrupts off: a tick
// between them, from xxFFh to yy00h, would give a count 255 too high.
uint16_t bios_ticks(const MachineServices& m)
{
    m.processor->disable_interrupts();
    uint16_t ticks = m.memory->read_word(FarPointer{0x006C, 0x0040});
    m.processor->enable_interrupts();
    return ticks;
}

// Waits with interrupts on until the BIOS tick count has changed n times, within
// a bound. Each change is at least one tick through vector 08h; the distance
// from the start is not (the count starts again from 0 at midnight).
bool wait_ticks(const MachineServices& m, uint16_t n)
{
    uint16_t last = bios_ticks(m);
    uint16_t changes = 0;
    for (uint32_t spin = 0; spin < 200000000u && changes < n; ++spin) {
        uint16_t now = bios_ticks(m);
        if (now != last) {
            ++changes;
            last = now;
        }
    }
    return changes >= n;
}

bool is_bcd(uint8_t v, uint8_t limit)
{
    return (v & 0x0F) <= 9 && (v >> 4) <= 9 && ((v >> 4) * 10 + (v & 0x0F)) < limit;
}

// The binding's ROM scans over a block of the data segment, far through DS:
// the checksum against its rule stated here, and the search with the needle
// at the last place it may occupy behind a partial match, then one byte short
// of room, then at an end it does not serve.
uint8_t scan_block[600];

bool rom_checksum_served(const MachineServices& m, uint16_t ds)
{
    for (size_t i = 0; i < sizeof scan_block; ++i) scan_block[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    uint32_t rule = 0;
    for (size_t i = 0; i < sizeof scan_block; i += 2)
        rule = ((rule << 1) | ((rule >> 15) & 1u)) + static_cast<uint32_t>(scan_block[i] | scan_block[i + 1] << 8);
    uint32_t sum = 0;
    const auto at = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(scan_block));
    return m.memory->serve_rom_checksum(FarPointer{at, ds}, sizeof scan_block / 2, sum) && sum == rule;
}

bool rom_search_served(const MachineServices& m, uint16_t ds)
{
    memset(scan_block, '.', sizeof scan_block);
    memcpy(scan_block + 100, "Awar", 4);
    memcpy(scan_block + sizeof scan_block - 5, "Award", 5);
    const auto from = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(scan_block));
    const auto last = static_cast<uint16_t>(from + sizeof scan_block - 1);
    const auto* needle = reinterpret_cast<const uint8_t*>("Award");
    uint32_t found = 0, short_of_room = 0, at_end = 0;
    return m.memory->serve_search(FarPointer{from, ds}, last, needle, 5, found) &&
           found == from + sizeof scan_block - 5u &&
           m.memory->serve_search(FarPointer{from, ds}, static_cast<uint16_t>(last - 1), needle, 5, short_of_room) &&
           short_of_room == 0x10000 && !m.memory->serve_search(FarPointer{from, ds}, 0xFFFF, needle, 5, at_end);
}

}  // namespace

int main()
{
    const MachineServices& m = machine();
    ProgramSegments segs = m.memory->program_segments();

    report("data segment is DS", segs.data == current_ds());
    // The protected-mode data descriptor has the segment's base: the data must be at 0.
    report("analysis data at offset 0", reinterpret_cast<uintptr_t>(m.memory->data_area()) == 0);
    m.memory->write_byte(FarPointer{5, segs.data}, 0x5A);
    m.memory->write_byte(FarPointer{6, static_cast<uint16_t>(segs.data + 0x10)}, 0xA5);  // physical +0x106
    report("far memory of the data area", m.memory->data_area()[5] == 0x5A && m.memory->data_area()[0x106] == 0xA5);
    report("data area holds the analysis data", m.memory->data_area_size() >= analysis_data_size);
    report("ROM checksum over far memory", rom_checksum_served(m, segs.data));
    report("ROM search over far memory", rom_search_served(m, segs.data));
    char date[9] = {};
    for (uint16_t i = 0; i < 8; ++i)
        date[i] = static_cast<char>(
            m.memory->read_byte(FarPointer{static_cast<uint16_t>(bios_date_offset + i), bios_rom_segment}));
    report("BIOS date at F000:FFF5", date[2] == '/' && date[5] == '/');

    uint8_t port_a = m.ports->port_in(system_control_a);
    m.ports->port_out(system_control_a, port_a | system_control_a20);
    bool on = a20_is_on(*m.memory);
    m.ports->port_out(system_control_a, port_a & ~system_control_a20);
    bool off = !a20_is_on(*m.memory);
    m.ports->port_out(system_control_a, port_a);
    report("A20 through port 92h", on && off);

    // One series of the analysis's own switches, with the 386 return.
    BiosChecksum checksum;
    const AnalysisSettings quiet{false, false, false};
    AnalysisRun run(m, quiet, checksum);
    build_descriptor_tables(run);
    AnalysisState& s = run.state();
    fresh_state(s);
    s.entry.a20_enable_method = a20_port_92;
    s.enable_method = a20_port_92;
    s.disable_method = a20_port_92;
    s.switch_method = method_386;
    s.switch_flags = 0;
    uint8_t master = m.ports->port_in(pic_master_mask);
    switch_series(run, 3);
    bool real_again = (m.processor->store_msw() & 1) == 0 && current_ds() == segs.data;
    m.processor->enable_interrupts();
    report("protected mode and back",
           real_again && !a20_is_on(*m.memory) && m.ports->port_in(pic_master_mask) == master);
    report("interrupts after the switches", wait_ticks(m, 2));
    uint8_t idtr[6];
    m.processor->store_idtr(idtr);
    report("real-mode interrupt table",
           idtr[0] == 0xFF && idtr[1] == 0xFF && idtr[2] == 0 && idtr[3] == 0 && idtr[4] == 0 && idtr[5] == 0);

    AnalysisData& d = run.data();
    m.processor->disable_interrupts();
    d.tick_chain = m.vectors->dos_get_vector(0x08);
    d.tick_counter = 0;
    m.vectors->dos_set_vector(0x08, m.timer->tick_handler_address(&d.tick_counter, &d.tick_chain));
    m.processor->enable_interrupts();
    bool chained = wait_ticks(m, 3);
    uint16_t counted = d.tick_counter;
    d.tick_counter = 0xFFFF;
    wait_ticks(m, 1);
    uint16_t saturated = d.tick_counter;
    m.processor->disable_interrupts();
    m.vectors->dos_set_vector(0x08, d.tick_chain);
    m.processor->enable_interrupts();
    report("tick counter and chain", chained && counted >= 3 && saturated == 0xFFFF);
    FarPointer back = m.vectors->dos_get_vector(0x08);
    report("vector 08h restored", back.offset == d.tick_chain.offset && back.segment == d.tick_chain.segment);

    ClockTime t = m.bios->bios_read_clock();
    report("clock in BCD", is_bcd(t.hours, 24) && is_bcd(t.minutes, 60) && is_bcd(t.seconds, 60));

    FarPointer ems = m.vectors->dos_get_vector(0x67);
    if (ems.offset != 0 || ems.segment != 0) {
        uint16_t handle = m.ems->ems_allocate_page();
        uint8_t vcpi = m.ems->ems_vcpi_check();
        m.ems->ems_release(handle);
        printf("%-28s %02X\n", "VCPI status", vcpi);
    }
    printf("%-28s %s\n", "processor", m.processor->push_sp_stores_decremented() ? "8086" : "80286 or later");
    m.console->dos_print("print string with $ and a long tail beyond one piece of sixty-four characters\r\n");

    // Keys and a line from the redirected standard input, then its end.
    uint8_t k1 = m.console->dos_flush_and_read_key();
    uint8_t k2 = m.console->dos_flush_and_read_key();
    printf("\n");
    uint8_t line[2 + 6] = {6};
    m.console->dos_read_line(line);
    printf("\n");
    report("keys from the file", k1 == 'x' && k2 == ' ');
    report("line from the file", line[1] == 5 && memcmp(line + 2, "hello\r", 6) == 0);
    uint8_t longer[2 + 4] = {4};
    m.console->dos_read_line(longer);
    printf("\n");
    report("long line cut", longer[1] == 3 && memcmp(longer + 2, "abc\r", 4) == 0);
    m.console->dos_flush_and_read_key();
    printf("not reached\n");
    return 0;
}
