// The switch engine on simulated machines: each return method returns where the
// BIOS and processor honour it and hangs where they do not; the 8259 handling by
// the shutdown flags; the Touchdown patch; and frames the simulation refuses.
#include <gtest/gtest.h>

#include <string>

#include "analysis/a20.h"
#include "analysis/state.h"
#include "analysis/switch_engine.h"
#include "analysis/tests/analysis_run.h"
#include "simpc/catalogue.h"

namespace {

using pmconf_test::SimRun;

// A machine prepared as the analysis leaves it before phase 3: A20 methods known.
struct EngineRun {
    // Method 2 goes into both the entry and the working fields, so a series can run without the
    // phases that would otherwise find the A20 methods.
    explicit EngineRun(const std::string& machine) : run(simpc::resolve_profile(machine))
    {
        run.prepare_analysis();
        pmconf::AnalysisState& s = run.state();
        s.entry.a20_enable_method = s.enable_method = 2;
        s.entry.a20_disable_method = s.disable_method = 2;
    }
    // Runs n switches and gives how they ended: -1 when the whole series came back, or the exit
    // status when the simulated machine stopped the run. Method and flags travel through the
    // state, because switch_series takes only the run and the count.
    int switches(uint8_t method, uint16_t flags, uint16_t n = 1)
    {
        run.state().switch_method = method;
        run.state().switch_flags = flags;
        return run.ends_with([&] { pmconf::switch_series(run.analysis(), n); });
    }
    // Read through the ports (21h and A1h are the mask registers of the two 8259s), so a test
    // compares what the controllers hold and not the engine's saved copy.
    uint8_t master() { return run.pc().port_in(0x21); }
    uint8_t slave() { return run.pc().port_in(0xA1); }
    SimRun run;
};

TEST(SwitchEngine, EachReturnMethodReturnsExactlyWhereTheMachineHonoursIt)
{
    // Methods 1 and 3 change places between at286 and at286-9p: each returns on one and hangs on
    // the other, so the outcome depends on the frame matching the BIOS and not merely on code 9
    // being honoured.
    const struct {
        const char* name;
        const char* machine;
        uint8_t method;
        bool returns;
    } cases[] = {
        {"code 9, standard frame BIOS", "at286", 1, true},
        {"code 9, split frame BIOS", "at286-9p", 1, false},
        {"code 9, BIOS without shutdown codes", "at286-cold", 1, false},
        {"code A", "at286", 2, true},
        {"code A, BIOS honouring only 09h", "at286-9p", 2, false},
        {"code 9P, split frame BIOS", "at286-9p", 3, true},
        {"code 9P, standard frame BIOS", "at286", 3, false},
        {"386 switch on an 80386", "at386", 4, true},
        {"386 switch on an 80286", "at286", 4, false},
        {"Touchdown on a Touchdown machine", "td386", 5, true},
        {"Touchdown elsewhere", "at386", 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a machine of its own, so a hang leaves nothing behind for the next one.
        EngineRun e(c.machine);
        int status = e.switches(c.method, 0x0006);
        if (c.returns) {
            EXPECT_EQ(status, -1) << e.run.pc().hang_reason();
            EXPECT_FALSE(e.run.pc().processor().protected_mode());
            EXPECT_FALSE(e.run.pc().a20_enabled()) << "a series leaves A20 off";
            // The stack pointer is back at the top only if everything pushed for the switch was
            // taken off again.
            EXPECT_EQ(e.run.pc().processor().stack_pointer(), pmconf::analysis_stack_top);
        } else {
            EXPECT_EQ(status, simpc::exit_status_hang);
            EXPECT_FALSE(e.run.pc().hang_reason().empty());
        }
    }
}

TEST(SwitchEngine, SeriesRepeatsTheReturnWithoutLosingTheStack)
{
    for (uint8_t method : {1, 2}) {
        EngineRun e("at286");
        // A leak too small to hurt one switch adds up here: one word lost per switch would leave
        // the stack pointer 600 bytes low after 300.
        ASSERT_EQ(e.switches(method, 0x0006, 300), -1) << e.run.pc().hang_reason();
        EXPECT_EQ(e.run.pc().counters().resets, 300u);
        EXPECT_EQ(e.run.pc().processor().stack_pointer(), pmconf::analysis_stack_top);
    }
}

// The reset methods' last steps, done by hand with a fault in them.
void reset_with(SimRun& run, uint8_t shutdown_code, pmconf::Continuation continuation)
{
    // Port 70h gets 8Fh: bit 7 holds off NMI and the rest selects CMOS byte 0Fh, where the BIOS
    // looks for the shutdown code after a reset. The code must be stored before the breakpoint,
    // which cannot be delivered through the emptied interrupt table and so resets the processor.
    // The continuation names the place where the caller claims execution will resume.
    simpc::SimulatedPC& m = run.pc();
    m.port_out(0x70, 0x8F);
    m.port_out(0x71, shutdown_code);
    m.processor().load_idtr(run.state().zero_idtr);
    m.breakpoint_and_resume(continuation);
}

TEST(SwitchEngine, TheSimulationChecksFramesAndPointersRatherThanTrustingThem)
{
    {
        SCOPED_TRACE("code-9 frame whose return address is off by two");
        EngineRun e("at286");
        simpc::SimulatedPC& m = e.run.pc();
        int status = e.run.ends_with([&] {
            pmconf::enter_protected_mode(e.run.analysis());
            pmconf::FarPointer c = m.continuation_address(pmconf::Continuation::code9);
            // The frame is built in reverse of the order in which the BIOS takes it off: two
            // segment words, the general registers, then offset, code segment and flags for the
            // IRET. Only the offset is wrong.
            m.processor().push_word(m.processor().flags_word());
            m.processor().push_word(m.processor().program_segments().code);
            m.processor().push_word(static_cast<uint16_t>(c.offset + 2));
            m.processor().push_all();
            m.processor().push_word(0);
            m.processor().push_word(0);
            // 40:67h is linear 467h, reached through a selector because the processor is in
            // protected mode by now. The stack pointer is stored after the last push, so that it
            // points at the finished frame.
            m.processor().write_word({0x467, pmconf::sel_low_memory}, m.processor().stack_pointer());
            m.processor().write_word({0x469, pmconf::sel_low_memory}, m.processor().program_segments().stack);
            reset_with(e.run, 0x09, pmconf::Continuation::code9);
        });
        EXPECT_EQ(status, simpc::exit_status_hang);
    }
    {
        SCOPED_TRACE("code A without the 40:67h pointer");
        EngineRun e("at286");
        simpc::SimulatedPC& m = e.run.pc();
        int status = e.run.ends_with([&] {
            pmconf::enter_protected_mode(e.run.analysis());
            m.processor().push_all();
            // Code A jumps through this pointer instead of returning from a frame. Zeroing it
            // explicitly makes the target 0000:0000, whatever was there before.
            m.processor().write_word({0x467, pmconf::sel_low_memory}, 0);
            m.processor().write_word({0x469, pmconf::sel_low_memory}, 0);
            reset_with(e.run, 0x0A, pmconf::Continuation::codeA);
        });
        EXPECT_EQ(status, simpc::exit_status_hang);
    }
    {
        SCOPED_TRACE("code-A pointer written but the continuation expected is code 9");
        EngineRun e("at286");
        simpc::SimulatedPC& m = e.run.pc();
        int status = e.run.ends_with([&] {
            pmconf::enter_protected_mode(e.run.analysis());
            pmconf::FarPointer c = m.continuation_address(pmconf::Continuation::codeA);
            m.processor().write_word({0x467, pmconf::sel_low_memory}, c.offset);
            m.processor().write_word({0x469, pmconf::sel_low_memory}, c.segment);
            // The pointer is right for code A, so what is tested is the disagreement between where
            // the BIOS goes and the continuation that was announced.
            reset_with(e.run, 0x0A, pmconf::Continuation::code9);
        });
        EXPECT_EQ(status, simpc::exit_status_hang);
    }
}

TEST(SwitchEngine, MaskAllFlagMasksBothControllersDuringTheReturnAndRestoresThem)
{
    // This BIOS's restart opens an interrupt window: ticks come through unless
    // the lines are masked.
    EngineRun open("at286-ticks");
    // This unmasked run is the control: without ticks arriving here, the count of zero in the
    // masked run below would prove nothing.
    ASSERT_EQ(open.switches(2, 0x0000, 2048), -1);
    EXPECT_GT(open.run.pc().counters().interrupts, 0u);

    EngineRun masked("at286-ticks");
    uint8_t master = masked.master(), slave = masked.slave();
    ASSERT_EQ(masked.switches(2, 0x0004, 2048), -1);
    EXPECT_EQ(masked.run.pc().counters().interrupts, 0u);
    EXPECT_EQ(masked.master(), master);
    EXPECT_EQ(masked.slave(), slave);
    // The saved pair is stored slave first, then master.
    EXPECT_EQ(masked.run.state().switch_saved_masks[0], slave);
    EXPECT_EQ(masked.run.state().switch_saved_masks[1], master);
}

TEST(SwitchEngine, KeepFlagRestoresMasksThatTheRestartRewrote)
{
    // Either bit alone, 0002h or 0004h, is enough to bring the masks back; only with both clear do
    // the BIOS's values stay.
    const struct {
        uint16_t flags;
        bool restored;
    } cases[] = {{0x0000, false}, {0x0002, true}, {0x0004, true}, {0x0006, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EngineRun e("at286-masks");
        uint8_t master = e.master(), slave = e.slave();
        // If the mask were BCh from the start, a rewritten mask could not be told from an
        // untouched one.
        ASSERT_NE(master, 0xBC);
        ASSERT_EQ(e.switches(1, c.flags), -1);
        if (c.restored) {
            EXPECT_EQ(e.master(), master);
            EXPECT_EQ(e.slave(), slave);
        } else {
            // Flags 0: the engine neither saved nor wrote the masks.
            EXPECT_EQ(e.master(), 0xBC);
            EXPECT_EQ(e.slave(), 0xFF);
            EXPECT_EQ(e.run.state().switch_saved_masks[0], 0);
            EXPECT_EQ(e.run.state().switch_saved_masks[1], 0);
        }
    }
}

TEST(SwitchEngine, TouchdownLeavesThePatchedBytesAsTheyWere)
{
    EngineRun e("td386");
    simpc::PhysicalMemory& memory = e.run.pc().memory();
    // The word at FFFF1h follows the opcode of the jump at the reset entry FFFF0h and is that
    // jump's offset. The test looks for the patch at the same offset in segment 7000h: a word of
    // E05Bh, for example, would give 7E05Bh to 7E060h.
    uint16_t r = memory.read_word(0xFFFF1);
    // Six different values, so that bytes restored in the wrong order or only in part are noticed.
    const uint8_t before[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    for (int i = 0; i < 6; ++i) memory.write(0x70000 + r + i, before[i]);
    ASSERT_EQ(e.switches(5, 0x0000, 3), -1) << e.run.pc().hang_reason();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(memory.read(0x70000 + r + i), before[i]) << i;
    // NMI must be enabled again at the end, or it would stay shut off for whatever runs after the
    // series.
    EXPECT_FALSE(e.run.pc().cmos().nmi_disabled());
}

TEST(SwitchEngine, SeriesSwitchesA20OnForTheSwitchAndOffAfter)
{
    EngineRun e("at386");
    ASSERT_FALSE(e.run.pc().a20_enabled());
    // The 386 switch would still work without A20; the 8042 traffic shows it
    // was switched on and off again.
    unsigned before = e.run.pc().kbc().bytes_taken();
    // The count of bytes taken is a running total, so only its growth over this single switch is
    // compared. DFh and DDh differ in bit 1 alone, the A20 line of the 8042's output port: two
    // bytes switch it on and two switch it off.
    ASSERT_EQ(e.switches(4, 0, 1), -1);
    EXPECT_EQ(e.run.pc().kbc().bytes_taken() - before, 4u);  // D1h DFh, D1h DDh
    EXPECT_FALSE(e.run.pc().a20_enabled());
}

}  // namespace
