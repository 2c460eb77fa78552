// The processor reset and the BIOS restart: frames and pointers are read back
// from memory, so a frame or pointer that does not fit this BIOS hangs the
// machine, and one that fits lands exactly on its continuation.
#include <gtest/gtest.h>

#include "simpc/tests/sim_fixture.h"

namespace simpc::testing {
namespace {

using pmconf::Continuation;
using pmconf::FarPointer;

// Takes simulated machines from protected mode through a processor reset back to real mode and
// checks that they land on their continuation or hang with the right reason. The reset_through
// helpers share one order: store what the restart reads back, write any shutdown code, load the
// zero interrupt table, then execute the breakpoint. The table comes last because any interrupt
// after it would also shut the processor down. Later tests look at what the restart leaves behind:
// the stack, the CMOS, the 8259 masks, pending timer ticks and elapsed time.
enum class Frame { standard, split };

// Each flag spoils one part of an otherwise correct frame, so a failing restart can be traced to
// that part. With the defaults the frame is correct.
struct FrameFault {
    bool wrong_offset = false;    // the frame returns to somewhere else
    bool drop_zero_word = false;  // one of the leading zero words is missing
    bool wrong_segment = false;   // 40:69h names another stack segment
};

void write_shutdown_code(SimulatedPC& m, uint8_t code)
{
    // 8Fh selects CMOS register 0Fh, the shutdown code, and its bit 7 keeps the non-maskable
    // interrupt off. The select must come first, because port 71h writes whichever register was
    // chosen last.
    m.port_out(0x70, 0x8F);
    m.io_delay(3);
    m.port_out(0x71, code);
    m.io_delay(3);
}

// The code-9 (standard) or code-9P (split) frame, 40:67h and the reset, as a
// kernel does them.
void reset_through_code9(SimFixture& f, Frame layout, FrameFault fault = {})
{
    SimulatedPC& m = f.pc();
    FarPointer cont = m.continuation_address(Continuation::code9);
    // Flags, segment and offset are pushed in the order an interrupt would push them, so an IRET
    // takes them off again and arrives at the continuation.
    m.processor().push_word(m.processor().flags_word());
    m.processor().push_word(cont.segment);
    m.processor().push_word(static_cast<uint16_t>(cont.offset + (fault.wrong_offset ? 2 : 0)));
    // The split layout puts two words between the return address and the saved registers and one
    // above them, 14 words in all. The standard layout has both zero words above the registers, 13
    // in all. A BIOS that expects the other layout takes its return address from the wrong place.
    if (layout == Frame::split) {
        m.processor().push_word(0x0003);
        m.processor().push_word(0x0000);
    }
    m.processor().push_all();
    if (layout == Frame::standard && !fault.drop_zero_word) m.processor().push_word(0x0000);
    m.processor().push_word(0x0000);
    // SP is stored after the last push, because the restart finds the frame through this value. A
    // later push would not be covered by it.
    m.processor().write_word({0x0467, SimFixture::sel_low}, m.processor().stack_pointer());
    // The stored value is the real-mode segment of the stack, not a selector, since the restart
    // reads it in real mode. The fault adds 100h, which points 4096 bytes higher.
    m.processor().write_word({0x0469, SimFixture::sel_low},
                             static_cast<uint16_t>(SimulatedPC::stack_segment + (fault.wrong_segment ? 0x100 : 0)));
    write_shutdown_code(m, 0x09);
    f.load_zero_idt();
    m.breakpoint_and_resume(Continuation::code9);
}

// Code 0Ah needs no stack frame: 40:67h holds the continuation itself, offset first and then
// segment. With set_pointer false those words stay as they were.
void reset_through_codeA(SimFixture& f, bool set_pointer = true)
{
    SimulatedPC& m = f.pc();
    FarPointer cont = m.continuation_address(Continuation::codeA);
    if (set_pointer) {
        m.processor().write_word({0x0467, SimFixture::sel_low}, cont.offset);
        m.processor().write_word({0x0469, SimFixture::sel_low}, cont.segment);
    }
    write_shutdown_code(m, 0x0A);
    f.load_zero_idt();
    m.breakpoint_and_resume(Continuation::codeA);
}

// The Touchdown return: the far jump at 70000h + r, and the ROM reads that
// redirect the reset jump there.
void reset_through_touchdown(SimFixture& f, bool patch = true, bool switch_rom = true)
{
    SimulatedPC& m = f.pc();
    // The reset vector at FFF0h is a far jump, opcode EAh followed by its offset, so the word at
    // FFF1h is the offset r it jumps to.
    uint16_t r = m.processor().read_word({0xFFF1, SimFixture::sel_rom});
    FarPointer cont = m.continuation_address(Continuation::touchdown);
    if (patch) {
        // A far jump is encoded as EAh, then offset and segment, each low byte first. Continuation
        // 1000:0100 would give EA 00 01 00 10.
        const uint8_t jump[5] = {0xEA, static_cast<uint8_t>(cont.offset), static_cast<uint8_t>(cont.offset >> 8),
                                 static_cast<uint8_t>(cont.segment), static_cast<uint8_t>(cont.segment >> 8)};
        for (uint16_t i = 0; i < 5; ++i)
            m.processor().write_byte({static_cast<uint16_t>(r + i), SimFixture::sel_touchdown}, jump[i]);
    }
    // The switch is made by reads alone: 8000h and E000h, twice in this order. The values read are
    // not used.
    if (switch_rom)
        for (uint16_t at : {0x8000, 0xE000, 0x8000, 0xE000}) m.processor().read_word({at, SimFixture::sel_rom});
    f.load_zero_idt();
    m.breakpoint_and_resume(Continuation::touchdown);
}

struct RestartCase {
    const char* name;
    const char* machine;
    std::function<void(SimFixture&)> reset;
    // When true, hang_says is not looked at, so the landing cases leave it empty.
    bool lands;
    const char* hang_says;  // part of the notice when it hangs
};
void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class Restart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(Restart, LandsOnlyWhereTheMachineAllows)
{
    const RestartCase& c = GetParam();
    SimFixture f(c.machine);
    f.enter_protected_mode();
    // ends_with gives -1 when the step returns without a hang, so -1 means that the continuation
    // was reached.
    int status = f.ends_with([&] { c.reset(f); });
    if (c.lands) {
        EXPECT_EQ(status, -1) << f.pc().hang_reason();
        EXPECT_FALSE(f.pc().processor().protected_mode());
        EXPECT_EQ(f.pc().counters().resets, 1u);
    } else {
        EXPECT_EQ(status, exit_status_hang);
        EXPECT_NE(f.pc().hang_reason().find(c.hang_says), std::string::npos) << f.pc().hang_reason();
        // The reason must also appear among the printed notices, because that is what a user sees.
        EXPECT_NE(f.notices().find(f.pc().hang_reason()), std::string::npos);
        EXPECT_NE(f.notices().find("Run pmconf again"), std::string::npos);
    }
}

// Each layout is tried on the BIOS it fits and on the one it does not. The wrong-offset case
// expects 1000:0102 because the code-9 continuation is at 1000:0100 and the fault adds 2. Without
// a stored pointer, code 0Ah goes to 0000:0000, the zeros still held at 40:67h.
INSTANTIATE_TEST_SUITE_P(
    Frames, Restart,
    ::testing::Values(
        RestartCase{"code9_on_at", "at286", [](SimFixture& f) { reset_through_code9(f, Frame::standard); }, true, ""},
        RestartCase{"code9P_on_split_bios", "at286-9p", [](SimFixture& f) { reset_through_code9(f, Frame::split); },
                    true, ""},
        RestartCase{"code9P_on_standard_bios", "at286", [](SimFixture& f) { reset_through_code9(f, Frame::split); },
                    false, "instead of the code-9"},
        RestartCase{"code9_on_split_bios", "at286-9p", [](SimFixture& f) { reset_through_code9(f, Frame::standard); },
                    false, "instead of the code-9"},
        RestartCase{"frame_returning_elsewhere", "at286",
                    [](SimFixture& f) { reset_through_code9(f, Frame::standard, {.wrong_offset = true}); }, false,
                    "1000:0102"},
        RestartCase{"frame_missing_a_word", "at286",
                    [](SimFixture& f) { reset_through_code9(f, Frame::standard, {.drop_zero_word = true}); }, false,
                    "instead of the code-9"},
        RestartCase{"pointer_to_another_stack", "at286",
                    [](SimFixture& f) { reset_through_code9(f, Frame::standard, {.wrong_segment = true}); }, false,
                    "instead of the code-9"},
        RestartCase{"code9_on_cold_bios", "at286-cold", [](SimFixture& f) { reset_through_code9(f, Frame::standard); },
                    false, "does not honour"},
        RestartCase{"codeA_on_at", "at286", [](SimFixture& f) { reset_through_codeA(f); }, true, ""},
        RestartCase{"codeA_without_pointer", "at286", [](SimFixture& f) { reset_through_codeA(f, false); }, false,
                    "arrived at 0000:0000"},
        RestartCase{"codeA_on_bios_without_it", "at286-9p", [](SimFixture& f) { reset_through_codeA(f); }, false,
                    "shutdown code 0Ah"},
        RestartCase{"touchdown_on_touchdown_rom", "td386", [](SimFixture& f) { reset_through_touchdown(f); }, true, ""},
        RestartCase{"touchdown_without_patch", "td386", [](SimFixture& f) { reset_through_touchdown(f, false, true); },
                    false, "not a far jump"},
        RestartCase{"touchdown_without_rom_reads", "td386",
                    [](SimFixture& f) { reset_through_touchdown(f, true, false); }, false, "cold boot"},
        RestartCase{"touchdown_on_plain_rom", "at386", [](SimFixture& f) { reset_through_touchdown(f); }, false,
                    "cold boot"}),
    [](const ::testing::TestParamInfo<RestartCase>& i) { return std::string(i.param.name); });

TEST(Restart, Code9UnwindsToTheStackOfTheProtectedModeEntry)
{
    SimFixture f("at286");
    f.enter_protected_mode();
    uint16_t entry_sp = f.pc().processor().stack_pointer();
    reset_through_code9(f, Frame::standard);
    // The standard frame took 13 words, 26 bytes, below this value. Equality shows that the
    // restart removed all of them and landed on the caller's stack.
    EXPECT_EQ(f.pc().processor().stack_pointer(), entry_sp);
    EXPECT_EQ(f.pc().processor().ss().value, SimulatedPC::stack_segment);
    EXPECT_FALSE(f.pc().processor().interrupts_enabled());  // the frame's flags had IF clear
    EXPECT_EQ(f.pc().cmos().shutdown_code(), 0) << "the BIOS clears the shutdown code it has read";
}

TEST(Restart, BreakpointWithARealModeVectorTableHangsInsteadOfResetting)
{
    SimFixture f("at286");
    // In real mode the usual vector table can deliver the breakpoint, so the processor does not
    // shut down and no reset follows.
    EXPECT_EQ(f.ends_with([&] { f.pc().breakpoint_and_resume(Continuation::codeA); }), exit_status_hang);
    EXPECT_NE(f.pc().hang_reason().find("did not reset"), std::string::npos);
    EXPECT_EQ(f.pc().counters().resets, 0u);
}

TEST(Restart, AnInterruptTableOfEmptyGatesAlsoShutsTheProcessorDown)
{
    SimFixture f("at286");
    f.enter_protected_mode();  // IDT limit 07FFh, all gates zero
    SimulatedPC& m = f.pc();
    FarPointer cont = m.continuation_address(Continuation::codeA);
    m.processor().write_word({0x0467, SimFixture::sel_low}, cont.offset);
    m.processor().write_word({0x0469, SimFixture::sel_low}, cont.segment);
    write_shutdown_code(m, 0x0A);
    // load_zero_idt is left out on purpose. The limit here covers the breakpoint's gate, but the
    // empty gate is not present, and neither are those for the faults that follow, which ends in a
    // shutdown.
    EXPECT_EQ(f.ends_with([&] { m.breakpoint_and_resume(Continuation::codeA); }), -1) << m.hang_reason();
}

// The BIOS works the CMOS through its ports: the restart reads and clears the
// shutdown code with the non-maskable interrupt off and leaves it so; the
// clock service leaves it on.
TEST(Restart, BiosReachesTheCmosThroughItsPorts)
{
    SimFixture f("at286");
    f.enter_protected_mode();
    SimulatedPC& m = f.pc();
    FarPointer cont = m.continuation_address(Continuation::codeA);
    m.processor().write_word({0x0467, SimFixture::sel_low}, cont.offset);
    m.processor().write_word({0x0469, SimFixture::sel_low}, cont.segment);
    write_shutdown_code(m, 0x0A);
    // Without bit 7 this turns the non-maskable interrupt back on. Finding it off after the
    // restart then proves that the BIOS did it, not write_shutdown_code.
    m.port_out(0x70, 0x0F);  // the same register, the non-maskable interrupt on
    f.load_zero_idt();
    ASSERT_EQ(f.ends_with([&] { m.breakpoint_and_resume(Continuation::codeA); }), -1) << m.hang_reason();
    EXPECT_EQ(m.cmos().shutdown_code(), 0);
    EXPECT_TRUE(m.cmos().nmi_disabled());
    // The clock service selects CMOS registers without bit 7, so it ends the state checked just
    // above.
    m.bios().bios_read_clock();
    EXPECT_FALSE(m.cmos().nmi_disabled());
}

TEST(Restart, TouchdownSwitchIsUndoneByTheReset)
{
    SimFixture f("td386");
    f.enter_protected_mode();
    reset_through_touchdown(f);
    // The next reset without the ROM reads goes through the BIOS again.
    EXPECT_EQ(f.pc().processor().read_word({0xFFF4, 0xF000}) & 0xFF, 0xF0);
}

// The safety check's tick counter on vector 08h, chaining to the BIOS's handler,
// installed with interrupts off as the analysis does it.
uint16_t* install_tick_counter(SimulatedPC& m, uint16_t start)
{
    // Counter and chain pointer live in the simulated data area, so the test can read the count
    // through the returned pointer after the restart. They stay valid only as long as the machine
    // does.
    uint16_t* counter = reinterpret_cast<uint16_t*>(m.processor().data_area() + 0x2000);
    FarPointer* chain = reinterpret_cast<FarPointer*>(m.processor().data_area() + 0x2004);
    *counter = start;
    *chain = m.dos().dos_get_vector(0x08);
    // Interrupts go off before the vector changes and are not turned on again here, so ticks that
    // come due later stay pending. The old vector was saved first; read after the change, it would
    // make the handler chain to itself.
    m.processor().disable_interrupts();
    m.dos().dos_set_vector(0x08, m.services().timer->tick_handler_address(counter, chain));
    return counter;
}

// Timer ticks that come due while the analysis runs with interrupts off wait at
// the 8259; a restart that enables interrupts lets one through the vector table.
struct TickCase {
    const char* machine;
    // Ticks the handler should see: none when the restart keeps interrupts off, one when it
    // enables them.
    unsigned counted;
};

class RestartTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(RestartTicks, PendingTickReachesTheVectorOnlyWhenTheRestartEnablesInterrupts)
{
    SimFixture f(GetParam().machine, [](MachineProfile& p) { p.master_mask = 0xB8; });
    SimulatedPC& m = f.pc();
    uint16_t* counter = install_tick_counter(m, 0);
    f.enter_protected_mode();
    // Longer than one timer period of about 55 ms, so a tick is due. The 8259 holds one request
    // per line, so no more than one can be waiting.
    for (int i = 0; i < 80000; ++i) m.port_in(0x61);  // some 70 ms of simulated time
    reset_through_codeA(f);
    EXPECT_EQ(*counter, GetParam().counted);
    EXPECT_EQ(m.counters().ticks_counted, GetParam().counted);
}

// test_name replaces the plain machine name because GoogleTest accepts only letters, digits and
// underscores, and at286-ticks contains a hyphen.
INSTANTIATE_TEST_SUITE_P(Machines, RestartTicks, ::testing::Values(TickCase{"at286", 0}, TickCase{"at286-ticks", 1}),
                         [](const ::testing::TestParamInfo<TickCase>& i) { return test_name(i.param.machine); });

TEST(RestartTicks, CounterStopsAtFFFFAndChainsToTheBiosHandler)
{
    SimFixture f("at286-ticks");
    SimulatedPC& m = f.pc();
    uint16_t* counter = install_tick_counter(m, 0xFFFF);
    f.enter_protected_mode();
    for (int i = 0; i < 80000; ++i) m.port_in(0x61);
    reset_through_codeA(f);
    // One more count would wrap FFFFh to 0000h and look like no ticks at all. The next check shows
    // that the handler did run and held the value.
    EXPECT_EQ(*counter, 0xFFFF);
    EXPECT_EQ(m.counters().ticks_counted, 1u);
    // 46Ch is the low word of the BIOS tick count at 40:6Ch. It moves only if the handler passes
    // control on through the saved vector.
    EXPECT_EQ(m.memory().read_word(0x46C), 1) << "the BIOS handler counted the tick and ended the interrupt";
}

TEST(RestartTicks, ATickThroughAVectorWithNoHandlerHangs)
{
    SimFixture f("at286");
    SimulatedPC& m = f.pc();
    m.processor().disable_interrupts();
    // The pair is offset first, then segment, which is why the notice reads 5000:1234.
    m.dos().dos_set_vector(0x08, {0x1234, 0x5000});
    for (int i = 0; i < 80000; ++i) m.port_in(0x61);
    // The tick is already waiting at the 8259, so it is delivered as soon as interrupts are
    // enabled.
    EXPECT_EQ(f.ends_with([&] { m.processor().enable_interrupts(); }), exit_status_hang);
    EXPECT_NE(m.hang_reason().find("5000:1234"), std::string::npos);
}

TEST(Restart, RestartQuirkRewritesThe8259Masks)
{
    SimFixture f("at286-masks");
    f.enter_protected_mode();
    // Opening all lines first means that BCh and FFh read back later can come only from the
    // restart.
    f.pc().port_out(0x21, 0x00);
    f.pc().port_out(0xA1, 0x00);
    reset_through_codeA(f);
    EXPECT_EQ(f.pc().port_in(0x21), 0xBC);
    EXPECT_EQ(f.pc().port_in(0xA1), 0xFF);

    SimFixture plain("at286");
    plain.enter_protected_mode();
    plain.pc().port_out(0x21, 0x00);
    reset_through_codeA(plain);
    // The same steps without the quirk must leave the mask as it was written.
    EXPECT_EQ(plain.pc().port_in(0x21), 0x00);
}

TEST(Restart, ResetsCostTheProfilesRestartTime)
{
    SimFixture f("at286");
    f.enter_protected_mode();
    Nanoseconds before = f.pc().now();
    reset_through_codeA(f);
    Nanoseconds took = f.pc().now() - before;
    const RestartProfile& r = f.pc().profile().restart;
    EXPECT_GE(took, microseconds(r.reset_us + r.codeA_us));
    // The extra 50 microseconds allow for the pointer writes, port accesses and delays around the
    // restart; anything longer means time was charged twice or in the wrong place.
    EXPECT_LT(took, microseconds(r.reset_us + r.codeA_us + 50));
}

// A real BIOS image as the ROM: the restart follows its own reset vector.
TEST(Restart, RomImageFromTheSeabiosPackage)
{
    const char* image = "/usr/share/seabios/bios.bin";
    // The image belongs to a system package, so the test is skipped where that package is not
    // installed.
    if (!std::filesystem::exists(image)) GTEST_SKIP() << image << " is not installed";
    SimFixture f("at286", [&](MachineProfile& p) { p.rom.image = image; });
    EXPECT_EQ(f.pc().processor().read_byte({0xFFF0, 0xF000}), 0xEA);
    f.enter_protected_mode();
    reset_through_codeA(f);
    // The first restart left the machine in real mode, so protected mode has to be entered again
    // before the selectors in the next helper can work.
    f.enter_protected_mode();
    reset_through_code9(f, Frame::standard);
    EXPECT_EQ(f.pc().counters().resets, 2u);
}

}  // namespace
}  // namespace simpc::testing
