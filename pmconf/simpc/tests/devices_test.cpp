// Each device as its profile says: the A20 gate and its sources, the 8042's
// timing, port 92h, the 8259s, the CMOS clock and shutdown byte, the ROM.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "simpc/tests/sim_fixture.h"

namespace simpc::testing {
namespace {

using pmconf::FarPointer;

// Bounds the polling in simulated time, not host time: at 8 MHz a port read costs 800 + 625 = 1425
// ns, so 65536 reads pass about 93 ms, far beyond the default accept time of 12 us.
constexpr unsigned max_polls = 65536;

// Reads the 8042 status until it takes a byte; false when it never does.
bool kbc_wait(SimulatedPC& m)
{
    // The reads themselves move the clock forward; without them the controller would stay busy,
    // since nothing here sleeps.
    for (unsigned i = 0; i < max_polls; ++i)
        if (!(m.port_in(0x64) & 0x02)) return true;
    return false;
}

// Sends D1h and then the output-port byte, waiting for an empty input buffer before and after
// each. A timeout returns silently, so callers judge the outcome by the machine's state. Bit 1 of
// `value` is A20, and bit 0 must stay set or the processor is reset.
void kbc_output_port(SimulatedPC& m, uint8_t value, bool pulse)
{
    if (!kbc_wait(m)) return;
    m.port_out(0x64, 0xD1);
    if (!kbc_wait(m)) return;
    m.port_out(0x60, value);
    if (!kbc_wait(m)) return;
    // A profile with KbcA20::after_pulse holds the A20 bit back until this FFh command.
    if (pulse) {
        m.port_out(0x64, 0xFF);
        kbc_wait(m);
    }
}

// The probe: 0:0020h-002Fh against FFFF:0030h-003Fh.
bool a20_probe(SimulatedPC& m)
{
    // FFFF:0030h is linear 100020h, which wraps to 00020h while A20 is off, so both reads hit the
    // same bytes. Equal contents also give false when A20 is on, so a caller that expects true
    // must first make the two areas differ.
    for (uint16_t i = 0; i < 16; ++i)
        if (m.processor().read_byte({static_cast<uint16_t>(0x20 + i), 0x0000}) !=
            m.processor().read_byte({static_cast<uint16_t>(0x30 + i), 0xFFFF}))
            return true;
    return false;
}

enum class Method { kbc_pulse, kbc_no_pulse, port92, port_f2 };

void enable_a20(SimulatedPC& m, Method method)
{
    switch (method) {
    case Method::kbc_pulse: kbc_output_port(m, 0xDF, true); break;
    case Method::kbc_no_pulse: kbc_output_port(m, 0xDF, false); break;
    // Read and write back, so that the port's other bits keep their values. Where the port is
    // absent this reads FFh and the write is ignored.
    case Method::port92: m.port_out(0x92, static_cast<uint8_t>(m.port_in(0x92) | 0x02)); break;
    case Method::port_f2: m.port_out(0xF2, 0x00); break;
    }
}

struct A20Case {
    const char* machine;
    // Indexed in step with methods[] and names[] in the test below; a new method has to be added
    // at the same position in all three.
    bool works[4];  // kbc with pulse, kbc without, port 92h, port F2h
};

// The leading :: is needed because this code is itself inside a namespace called testing.
class A20Gate : public ::testing::TestWithParam<A20Case> {};

TEST_P(A20Gate, EachMethodSwitchesA20ExactlyWhereTheHardwareAllows)
{
    const Method methods[] = {Method::kbc_pulse, Method::kbc_no_pulse, Method::port92, Method::port_f2};
    const char* names[] = {"8042 with pulse", "8042 without pulse", "port 92h", "port F2h"};
    for (int i = 0; i < 4; ++i) {
        // A fresh machine for each method, so a gate opened by one cannot make the next appear to
        // work.
        SimFixture f(GetParam().machine);
        EXPECT_FALSE(a20_probe(f.pc())) << "A20 starts off";
        enable_a20(f.pc(), methods[i]);
        EXPECT_EQ(f.pc().a20_enabled(), GetParam().works[i]) << names[i];
        if (f.pc().a20_enabled()) {
            // Stores the complement of the byte at 00020h at 100020h, so the probe is sure to find
            // a difference at its first address, whatever memory held before.
            f.pc().processor().write_byte({0x0030, 0xFFFF},
                                          static_cast<uint8_t>(~f.pc().processor().read_byte({0x0020, 0x0000})));
            EXPECT_TRUE(a20_probe(f.pc())) << names[i] << ": memory above 1 MB is its own";
        }
    }
}

// The generator passes the machine name through test_name because GoogleTest accepts no hyphens in
// parameter names, and names such as "a20-pulse" have one.
INSTANTIATE_TEST_SUITE_P(Machines, A20Gate,
                         ::testing::Values(A20Case{"at286", {true, true, false, false}},
                                           A20Case{"at386", {true, true, true, false}},
                                           A20Case{"a20-pulse", {true, false, false, false}},
                                           A20Case{"kbc-stuck", {false, false, true, false}},
                                           A20Case{"port-f2", {false, false, false, true}},
                                           A20Case{"no-a20", {false, false, false, false}}),
                         [](const ::testing::TestParamInfo<A20Case>& i) { return test_name(i.param.machine); });

TEST(A20Gate, AddressesAbove1MBWrapWhileA20IsOff)
{
    SimFixture f("at386");
    SimulatedPC& m = f.pc();
    m.processor().write_byte({0x0020, 0x0000}, 0x5A);
    // FFFF0h + 30h = 100020h, which loses bit 20 and becomes 00020h, the byte just written.
    EXPECT_EQ(m.processor().read_byte({0x0030, 0xFFFF}), 0x5A);
    m.port_out(0x92, 0x02);
    EXPECT_EQ(m.processor().read_byte({0x0030, 0xFFFF}), 0x00);
    m.processor().write_byte({0x0030, 0xFFFF}, 0xA5);
    m.port_out(0x92, 0x00);
    EXPECT_EQ(m.processor().read_byte({0x0030, 0xFFFF}), 0x5A) << "the byte above 1 MB is hidden again, not lost";
    m.port_out(0x92, 0x02);
    EXPECT_EQ(m.processor().read_byte({0x0030, 0xFFFF}), 0xA5);
}

TEST(A20Gate, DisablingThrough8042ClearsItsLineButNotPort92s)
{
    SimFixture f("at386");
    SimulatedPC& m = f.pc();
    kbc_output_port(m, 0xDF, false);
    m.port_out(0x92, 0x02);
    // DDh is DFh with bit 1 cleared: it drops the 8042's A20 line but keeps bit 0 set, so the
    // processor is not reset. The gate stays open as long as either source asks for it.
    kbc_output_port(m, 0xDD, false);
    EXPECT_TRUE(m.a20_enabled());
    m.port_out(0x92, 0x00);
    EXPECT_FALSE(m.a20_enabled());
}

TEST(Kbc8042, InputBufferStaysFullForTheAcceptTime)
{
    SimFixture f("at286", [](MachineProfile& p) { p.kbc.accept_us = 100; });
    SimulatedPC& m = f.pc();
    EXPECT_EQ(m.port_in(0x64) & 0x02, 0);
    m.port_out(0x64, 0xD1);
    // port_out lets its own time pass before the device sees the byte, so this is the very moment
    // of the write and the full 100 us must follow it.
    Nanoseconds written = m.now();
    unsigned polls = 0;
    while (m.port_in(0x64) & 0x02) ++polls;
    EXPECT_GE(m.now() - written, microseconds(100));
    // 100 us at 1425 ns a read makes about 70 polls, so 10 leaves ample room.
    EXPECT_GT(polls, 10u);
    EXPECT_EQ(m.kbc().bytes_taken(), 1u);
}

TEST(Kbc8042, ByteWrittenWhileBusyIsLost)
{
    SimFixture f("at286", [](MachineProfile& p) { p.kbc.accept_us = 100; });
    SimulatedPC& m = f.pc();
    m.port_out(0x64, 0xD1);
    // This write comes one port access, 1425 ns, after D1h, well inside the 100 us accept time.
    // The data byte is dropped and the gate never changes.
    m.port_out(0x60, 0xDF);  // no wait: the controller has not taken D1h yet
    kbc_wait(m);
    EXPECT_EQ(m.kbc().bytes_lost(), 1u);
    EXPECT_FALSE(m.a20_enabled());
}

TEST(Kbc8042, ControllerThatNeverAcceptsStaysBusyFor65536Reads)
{
    SimFixture f("kbc-stuck");
    EXPECT_FALSE(kbc_wait(f.pc()));
    // Gives up at its first wait, before writing anything, which is why no byte counts as taken.
    kbc_output_port(f.pc(), 0xDF, true);
    EXPECT_EQ(f.pc().kbc().bytes_taken(), 0u);
    EXPECT_FALSE(f.pc().a20_enabled());
}

TEST(Kbc8042, OutputPortWithResetBitClearResetsTheMachine)
{
    SimFixture f("at286");
    // DCh has bit 0 clear, which pulls the reset line. A reset outside breakpoint_and_resume is
    // treated as a hang, hence this exit status.
    EXPECT_EQ(f.ends_with([&] { kbc_output_port(f.pc(), 0xDC, false); }), exit_status_hang);
    EXPECT_NE(f.pc().hang_reason().find("bit 0 clear"), std::string::npos);
}

struct EffectCase {
    const char* name;
    const char* machine;
    bool pulse;
    int status;  // -1: the run goes on
    bool keyboard_dead;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the raw bytes of the struct.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

class Kbc8042Effects : public ::testing::TestWithParam<EffectCase> {};

TEST_P(Kbc8042Effects, ProfileQuirksOfTheOutputPortWrite)
{
    const EffectCase& c = GetParam();
    SimFixture f(c.machine);
    EXPECT_EQ(f.ends_with([&] { kbc_output_port(f.pc(), 0xDF, c.pulse); }), c.status) << f.pc().hang_reason();
    EXPECT_EQ(f.pc().keyboard_dead(), c.keyboard_dead);
}

// On a20-hang the output-port write already ends the run, so asking for the pulse makes no
// difference. On a20-deadkbd the same write kills the keyboard and the pulse brings it back.
INSTANTIATE_TEST_SUITE_P(Machines, Kbc8042Effects,
                         ::testing::Values(EffectCase{"hang_without_pulse", "a20-hang", false, exit_status_hang, false},
                                           EffectCase{"hang_with_pulse", "a20-hang", true, exit_status_hang, false},
                                           EffectCase{"dead_keyboard_without_pulse", "a20-deadkbd", false, -1, true},
                                           EffectCase{"pulse_revives_keyboard", "a20-deadkbd", true, -1, false},
                                           EffectCase{"plain_controller", "at286", false, -1, false}),
                         [](const ::testing::TestParamInfo<EffectCase>& i) { return std::string(i.param.name); });

TEST(Kbc8042, DeadKeyboardHangsTheNextKeyRead)
{
    // Keys are supplied, so the hang can come from the dead keyboard and not from a lack of input.
    SimFixture f("a20-deadkbd", {}, "  ");
    kbc_output_port(f.pc(), 0xDF, false);
    EXPECT_EQ(f.ends_with([&] { f.pc().dos().dos_flush_and_read_key(); }), exit_status_hang);
    EXPECT_NE(f.pc().hang_reason().find("keyboard is dead"), std::string::npos);
}

TEST(Port92, AbsentPortReadsFFAndIgnoresWrites)
{
    SimFixture f("at286");
    EXPECT_EQ(f.pc().port_in(0x92), 0xFF);
    // FFh sets both the A20 bit and the reset bit, so a port that was present would show itself in
    // one of the two checks below.
    f.pc().port_out(0x92, 0xFF);
    EXPECT_FALSE(f.pc().a20_enabled());
    EXPECT_EQ(f.pc().counters().resets, 0u);
}

TEST(Port92, PresentPortKeepsItsBitsAndResetsOnBit0)
{
    SimFixture f("at386");
    f.pc().port_out(0x92, 0x02);
    EXPECT_EQ(f.pc().port_in(0x92), 0x02);
    // 03h keeps A20 on and adds bit 0, the reset request.
    EXPECT_EQ(f.ends_with([&] { f.pc().port_out(0x92, 0x03); }), exit_status_hang);
    EXPECT_NE(f.pc().hang_reason().find("port 92h bit 0"), std::string::npos);
}

TEST(Pic8259, MasksReadBackAndStartAsTheProfileSays)
{
    SimFixture f("at286", [](MachineProfile& p) {
        p.master_mask = 0xB8;
        p.slave_mask = 0x9D;
    });
    EXPECT_EQ(f.pc().port_in(0x21), 0xB8);
    EXPECT_EQ(f.pc().port_in(0xA1), 0x9D);
    f.pc().port_out(0x21, 0x5A);
    f.pc().port_out(0xA1, 0xA5);
    EXPECT_EQ(f.pc().port_in(0x21), 0x5A);
    EXPECT_EQ(f.pc().port_in(0xA1), 0xA5);
}

TEST(Pic8259, TimerTicksReachTheBiosEighteenTimesASecondWhenEnabled)
{
    SimFixture f("at286", {}, "x");
    SimulatedPC& m = f.pc();
    m.processor().enable_interrupts();
    Nanoseconds start = m.now();
    while (m.now() - start < milliseconds(1000)) m.port_in(0x61);
    uint16_t ticks = m.memory().read_word(0x46C);
    // One second over a period of 54.925 ms is 18.2 ticks, so 18 or 19 fall inside it, depending
    // on where in a period it starts.
    EXPECT_GE(ticks, 18);
    EXPECT_LE(ticks, 19);
}

TEST(Pic8259, MaskedOrDisabledTicksWait)
{
    SimFixture f("at286");
    SimulatedPC& m = f.pc();
    m.port_out(0x21, 0xFF);
    // 100000 reads at 1425 ns pass 142.5 ms, enough for at least two ticks to come due.
    for (int i = 0; i < 100000; ++i) m.port_in(0x61);
    EXPECT_EQ(m.memory().read_word(0x46C), 0) << "masked at the 8259";
    // Interrupts go off before the mask is lifted; otherwise the waiting request would be
    // delivered as soon as B8h, with bit 0 clear, unmasks IRQ 0.
    m.processor().disable_interrupts();
    m.port_out(0x21, 0xB8);
    EXPECT_EQ(m.memory().read_word(0x46C), 0) << "held by the interrupt flag";
    m.processor().enable_interrupts();
    // Reading through memory() passes no simulated time, so the tick must already have been
    // delivered when enable_interrupts returns.
    EXPECT_EQ(m.memory().read_word(0x46C), 1) << "one request waited, however many ticks came due";
}

TEST(Cmos, ClockRunsOnSimulatedTimeInBcd)
{
    SimFixture f(
        "at286",
        [](MachineProfile& p) {
            // The fields are BCD, so 0x59 means 59 minutes. 10:59:58 plus the three seconds of one
            // key gives 11:00:01, a carry through seconds, minutes and hours.
            p.clock_hours = 0x10;
            p.clock_minutes = 0x59;
            p.clock_seconds = 0x58;
            p.key_ms = 3000;
        },
        "k");
    pmconf::ClockTime t = f.pc().bios().bios_read_clock();
    EXPECT_EQ(t.hours, 0x10);
    EXPECT_EQ(t.minutes, 0x59);
    EXPECT_EQ(t.seconds, 0x58);
    f.pc().dos().dos_flush_and_read_key();  // the user takes three seconds
    t = f.pc().bios().bios_read_clock();
    EXPECT_EQ(t.hours, 0x11);
    EXPECT_EQ(t.minutes, 0x00);
    EXPECT_EQ(t.seconds, 0x01);
    // Selects CMOS register 00h, the seconds, which must agree with what the BIOS call returned.
    f.pc().port_out(0x70, 0x00);
    EXPECT_EQ(f.pc().port_in(0x71), 0x01);

    SimFixture late(
        "at286",
        [](MachineProfile& p) {
            p.clock_hours = 0x23;
            p.clock_minutes = 0x59;
            p.clock_seconds = 0x59;
            p.key_ms = 3000;
        },
        "k");
    late.pc().dos().dos_flush_and_read_key();
    t = late.pc().bios().bios_read_clock();
    EXPECT_EQ(t.hours, 0x00) << "the clock wraps at midnight";
    EXPECT_EQ(t.minutes, 0x00);
    EXPECT_EQ(t.seconds, 0x02);
}

TEST(Cmos, ShutdownByteAndNmiBitThroughThePorts)
{
    SimFixture f("at286");
    // 8Fh is register 0Fh, the shutdown byte, with bit 7 set to disable the NMI. Selecting 0Fh
    // later enables the NMI again and leaves the stored byte alone.
    f.pc().port_out(0x70, 0x8F);
    f.pc().port_out(0x71, 0x0A);
    EXPECT_EQ(f.pc().cmos().shutdown_code(), 0x0A);
    EXPECT_TRUE(f.pc().cmos().nmi_disabled());
    f.pc().port_out(0x70, 0x0F);
    EXPECT_FALSE(f.pc().cmos().nmi_disabled());
    EXPECT_EQ(f.pc().port_in(0x71), 0x0A);
}

// The analysis's BIOS checksum, recomputed here only to see that the ROMs differ.
uint32_t rom_sum(SimulatedPC& m)
{
    uint32_t s = 0;
    // The low 16 bits rotate left by one before each word is added, so the order of the words
    // counts as well as their values: 8001h becomes 0003h in those bits.
    for (uint32_t a = 0xF8000; a < 0x100000; a += 2) s = (s << 1 | (s >> 15 & 1)) + m.memory().read_word(a);
    return s;
}

TEST(BiosRom, DescribedRomHasItsTextVectorAndModelBytes)
{
    SimFixture f("vectra-a");
    SimulatedPC& m = f.pc();
    std::string text;
    for (uint16_t o = 0xE010; m.processor().read_byte({o, 0xF000}); ++o)
        text += static_cast<char>(m.processor().read_byte({o, 0xF000}));
    EXPECT_EQ(text, "Simulated Vectra BIOS Version A.01");
    // "HP" read as a little-endian word: 'H' (48h) is at F00F8h and 'P' (50h) after it.
    EXPECT_EQ(m.processor().read_word({0x00F8, 0xF000}), 0x5048);
    EXPECT_EQ(m.processor().read_byte({0x0063, 0xF000}), 0x41);
    // EAh is the opcode of a far jump; its offset and then its segment follow, giving F000:E05B.
    EXPECT_EQ(m.processor().read_byte({0xFFF0, 0xF000}), 0xEA);
    EXPECT_EQ(m.processor().read_word({0xFFF1, 0xF000}), 0xE05B);
    EXPECT_EQ(m.processor().read_word({0xFFF3, 0xF000}), 0xF000);
    // Eight bits wide on purpose: the bytes of the 64 KB must add up to 0 modulo 256.
    uint8_t sum = 0;
    for (uint32_t a = 0xF0000; a < 0x100000; ++a) sum = static_cast<uint8_t>(sum + m.memory().read(a));
    EXPECT_EQ(sum, 0);
    m.processor().write_byte({0xE010, 0xF000}, 'X');
    EXPECT_EQ(m.processor().read_byte({0xE010, 0xF000}), 'S') << "the ROM ignores writes";
}

TEST(BiosRom, ImageFileSuppliesTheLast64KB)
{
    SimFixture scratch("at286");
    std::vector<uint8_t> image(0x20000);
    // Each byte holds bits 8 to 15 of its image offset, so F1234h, at offset 11234h, reads 12h.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i >> 8);
    std::string path = (scratch.dir() / "bios.bin").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next machine loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    SimFixture f("at286", [&](MachineProfile& p) { p.rom.image = path; });
    EXPECT_EQ(f.pc().memory().read(0xF0000), 0x00);  // image offset 10000h
    EXPECT_EQ(f.pc().memory().read(0xF1234), 0x12);
    EXPECT_EQ(f.pc().memory().read(0xFFFFF), 0xFF);

    // The length is given because the bytes include a zero. Five bytes ending at FFFFFh start at
    // FFFFBh, and the space below them reads FFh.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write("\xEA\x5B\xE0\x00\xF0", 5);
    SimFixture small("at286", [&](MachineProfile& p) { p.rom.image = path; });
    EXPECT_EQ(small.pc().memory().read(0xFFFFB), 0xEA) << "a short image stands at the top";
    EXPECT_EQ(small.pc().memory().read(0xF0000), 0xFF);

    EXPECT_THROW(SimFixture("at286", [&](MachineProfile& p) { p.rom.image = path + ".missing"; }), ProfileError);
}

TEST(BiosRom, CatalogueMachinesHaveTheirOwnChecksums)
{
    std::vector<uint32_t> sums;
    for (const CatalogueEntry& e : catalogue()) {
        SimFixture f(e.name);
        uint32_t s = rom_sum(f.pc());
        // Summing twice shows that reading the ROM does not change it, not even on a machine whose
        // ROM reacts to certain reads.
        EXPECT_EQ(rom_sum(f.pc()), s) << e.name << ": the same on every read";
        for (uint32_t other : sums) EXPECT_NE(other, s) << e.name;
        sums.push_back(s);
    }
}

TEST(BiosRom, TouchdownReadsRedirectTheResetJumpOnlyInSequence)
{
    SimFixture f("td386");
    SimulatedPC& m = f.pc();
    // This word straddles the high byte of the jump's segment and the first character of the date.
    // Redirecting F000h to 7000h changes its low byte from F0h to 70h.
    uint16_t w1 = m.processor().read_word({0xFFF4, 0xF000});
    rom_sum(m);  // reads F8000h and FE000h, but not in a row
    EXPECT_EQ(m.processor().read_word({0xFFF4, 0xF000}), w1);
    // The two addresses alternate with no other ROM read in between, unlike in rom_sum, where
    // thousands of reads separate them.
    for (uint16_t at : {0x8000, 0xE000, 0x8000, 0xE000}) m.processor().read_word({at, 0xF000});
    EXPECT_NE(m.processor().read_word({0xFFF4, 0xF000}), w1);
    EXPECT_EQ(m.processor().read_word({0xFFF3, 0xF000}), 0x7000);

    // The same reads on a profile without the Touchdown latch must leave the reset jump as it was.
    SimFixture plain("at386");
    uint16_t p1 = plain.pc().processor().read_word({0xFFF4, 0xF000});
    for (uint16_t at : {0x8000, 0xE000, 0x8000, 0xE000}) plain.pc().processor().read_word({at, 0xF000});
    EXPECT_EQ(plain.pc().processor().read_word({0xFFF4, 0xF000}), p1);
}

}  // namespace
}  // namespace simpc::testing
