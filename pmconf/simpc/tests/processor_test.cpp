// The processor model: what each type stores, and the protected-mode checks
// against the descriptors in memory.
#include <gtest/gtest.h>

#include <cstring>

#include "simpc/tests/sim_fixture.h"

namespace simpc::testing {
namespace {

// Runs a simulated processor through real-mode and protected-mode steps and checks where each
// access lands or why the machine hangs. Steps expected to hang run inside ends_with, which hands
// back the exit status, and hang_reason then holds the text to search. The protected-mode tests
// call enter_protected_mode before they use a selector. Some then edit descriptor bytes through
// data_area, while results are read by linear address through memory(), which takes no selector.
struct TypeCase {
    const char* machine;
    uint8_t idtr_top_byte;
    bool push_sp_decremented;
};

class ProcessorType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ProcessorType, InterruptTableStoreAndStackPointerPush)
{
    SimFixture f(GetParam().machine);
    // The bytes start as 1 to 6 so that one left unwritten shows up: an untouched byte 5 would
    // read 06h, which is neither FFh nor 00h.
    uint8_t image[6] = {1, 2, 3, 4, 5, 6};
    f.pc().processor().store_idtr(image);
    EXPECT_EQ(image[0], 0xFF);  // real-mode limit 03FFh
    EXPECT_EQ(image[1], 0x03);
    // The image holds a 16-bit limit, then the base from its low byte up. Byte 5 lies above a
    // 24-bit base, so its value tells the processor types apart.
    EXPECT_EQ(image[5], GetParam().idtr_top_byte);
    // On an 8086, PUSH SP stores SP after the decrement. From the 80286 on it stores the value
    // from before the push.
    EXPECT_EQ(f.pc().processor().push_sp_stores_decremented(), GetParam().push_sp_decremented);
}

INSTANTIATE_TEST_SUITE_P(Types, ProcessorType,
                         ::testing::Values(TypeCase{"pc8086", 0xFF, true}, TypeCase{"at286", 0xFF, false},
                                           TypeCase{"at386", 0x00, false}),
                         [](const ::testing::TestParamInfo<TypeCase>& i) { return std::string(i.param.machine); });

TEST(ProcessorType, InstructionsTheProcessorLacksHang)
{
    // Limit 03FFh and base 0 describe the ordinary real-mode vector table, so the hang comes from
    // the instruction and not from a bad operand.
    const uint8_t image[6] = {0xFF, 0x03, 0, 0, 0, 0};
    SimFixture a("pc8086");
    EXPECT_EQ(a.ends_with([&] { a.pc().processor().load_idtr(image); }), exit_status_hang);
    EXPECT_EQ(a.pc().processor().store_msw() & 1, 0);
    // The second hang gets a machine of its own, so its status cannot be a leftover of the first.
    SimFixture a2("pc8086");
    EXPECT_EQ(a2.ends_with([&] { a2.pc().processor().push_all(); }), exit_status_hang);
    SimFixture b("at286");
    // CR0 does not exist before the 80386, so the notice has to name that processor.
    EXPECT_EQ(b.ends_with([&] { b.pc().processor().read_cr0(); }), exit_status_hang);
    EXPECT_NE(b.pc().hang_reason().find("80386"), std::string::npos);
    SimFixture c("emm-novcpi");
    EXPECT_EQ(c.pc().processor().store_msw() & 1, 1) << "virtual-8086 mode shows protection enabled";
    // The value has bit 0 set, which store_msw already shows as set. The load hangs because of the
    // mode, even though it would not change that bit.
    EXPECT_EQ(c.ends_with([&] { c.pc().processor().load_msw(0x0001); }), exit_status_hang);
    EXPECT_NE(c.pc().hang_reason().find("virtual-8086"), std::string::npos);
}

TEST(ProtectedMode, MachineStatusWordCannotLeaveProtectedMode)
{
    SimFixture f("at286");
    f.enter_protected_mode();
    // LMSW can set the protection-enable bit but cannot clear it, so writing 0000h leaves the
    // 80286 in protected mode.
    f.pc().processor().load_msw(0x0000);
    EXPECT_TRUE(f.pc().processor().protected_mode());
    EXPECT_EQ(f.pc().processor().store_msw() & 1, 1);
}

TEST(ProtectedMode, ControlRegisterZeroReturnsTo80386RealMode)
{
    SimFixture f("at386");
    f.enter_protected_mode();
    // The mask ends in 4h, so bits 0, 1 and 3 are cleared. Bit 0 is protection enable; bit 2 and
    // everything above bit 3 keep their values.
    f.pc().processor().write_cr0(f.pc().processor().read_cr0() & 0xFFFFFFF4u);
    EXPECT_FALSE(f.pc().processor().protected_mode());
    // CS still belongs to protected mode after the CR0 write. The far jump reloads it with a
    // real-mode segment value.
    f.pc().processor().far_jump(SimulatedPC::code_segment);
    // The segment gives 2000h * 16 + 0010h = 20010h. In protected mode the same 2000h would be
    // taken as a selector and fault.
    f.pc().processor().write_byte({0x0010, 0x2000}, 0x77);
    EXPECT_EQ(f.pc().memory().read(0x20010), 0x77) << "segment * 16 again";
}

TEST(ProtectedMode, AccessesGoThroughTheDescriptors)
{
    SimFixture f("at286");
    f.enter_protected_mode();
    SimulatedPC& m = f.pc();
    m.processor().write_byte({0x0010, SimFixture::sel_data}, 0x42);
    EXPECT_EQ(m.memory().read(0x20010), 0x42);
    EXPECT_EQ(m.processor().read_byte({0x0467, SimFixture::sel_low}), m.memory().read(0x467));
    // EAh is the opcode of a far jump, the first byte of the reset vector at the top of the ROM.
    EXPECT_EQ(m.processor().read_byte({0xFFF0, SimFixture::sel_rom}), 0xEA);
    // Offset 00FFh is the last byte inside the limit of this segment; the beyond_limit case below
    // uses 0100h, one further.
    EXPECT_EQ(m.processor().read_byte({0x00FF, SimFixture::sel_readonly}), m.memory().read(0xFF));
}

// One illegal step, run on a machine already in protected mode, and a piece of the hang reason it
// must produce. The piece is matched anywhere in the text, so it has to be specific enough to tell
// the faults apart.
struct BadAccess {
    const char* name;
    std::function<void(SimulatedPC&)> step;
    const char* notice;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const BadAccess& c, std::ostream* os) { *os << c.name; }

class ProtectedModeFaults : public ::testing::TestWithParam<BadAccess> {};

TEST_P(ProtectedModeFaults, ShutDownTheProcessorAndHang)
{
    SimFixture f("at286");
    f.enter_protected_mode();
    // The wanted text alone would not show that the machine stopped, and the status alone would
    // accept a hang for another reason, so both are checked.
    EXPECT_EQ(f.ends_with([&] { GetParam().step(f.pc()); }), exit_status_hang);
    EXPECT_NE(f.pc().hang_reason().find(GetParam().notice), std::string::npos) << f.pc().hang_reason();
}

INSTANTIATE_TEST_SUITE_P(
    Accesses, ProtectedModeFaults,
    ::testing::Values(BadAccess{"selector_beyond_table",
                                [](SimulatedPC& m) {
                                    // The table has 11 descriptors of 8 bytes, and 11 * 8 = 58h,
                                    // so this is the first selector past its end.
                                    m.processor().read_byte({0, 0x0058});
                                },
                                "beyond the global"},
                      BadAccess{"null_selector",
                                [](SimulatedPC& m) {
                                    m.processor().read_byte({0, 0x0000});
                                },
                                "null selector"},
                      BadAccess{"local_table",
                                [](SimulatedPC& m) {
                                    // 0034h is 0011 0100 in binary. Bit 2 selects the local table
                                    // and the upper bits give index 6, which would be inside the
                                    // global table if bit 2 were clear.
                                    m.processor().read_byte({0, 0x0034});
                                },
                                "local descriptor"},
                      BadAccess{"beyond_limit",
                                [](SimulatedPC& m) {
                                    m.processor().read_byte({0x0100, SimFixture::sel_readonly});
                                },
                                "outside the limit"},
                      BadAccess{"write_to_read_only",
                                [](SimulatedPC& m) {
                                    // Offset 10h is inside the limit, so the access can be refused
                                    // only for the segment's type.
                                    m.processor().write_byte({0x10, SimFixture::sel_readonly}, 1);
                                },
                                "not writable"},
                      BadAccess{"write_to_code",
                                [](SimulatedPC& m) {
                                    // A code segment is never writable in protected mode, whatever
                                    // its other access bits say.
                                    m.processor().write_byte({0x10, SimFixture::sel_code}, 1);
                                },
                                "not writable"},
                      BadAccess{"jump_to_data", [](SimulatedPC& m) { m.processor().far_jump(SimFixture::sel_data); },
                                "not a code segment"},
                      BadAccess{"stack_in_code",
                                [](SimulatedPC& m) { m.processor().load_segment(pmconf::SegmentRegister::ss, 0x20); },
                                "for the stack"},
                      BadAccess{"real_mode_segment_value",
                                [](SimulatedPC& m) {
                                    // A real-mode segment value left in use after the switch:
                                    // 2000h means index 400h in the global table, far past its 11
                                    // entries.
                                    m.processor().read_byte({0, 0x2000});
                                },
                                "selector 2000h"},
                      BadAccess{"dos_in_protected_mode", [](SimulatedPC& m) { m.dos().dos_print("x"); }, "INT 21h"},
                      BadAccess{"interrupts_enabled",
                                [](SimulatedPC& m) {
                                    m.processor().enable_interrupts();
                                    // The port reads pass simulated time until a timer tick is
                                    // due. With interrupts enabled, that tick is delivered while
                                    // the machine is in protected mode.
                                    for (int i = 0; i < 80000; ++i) m.port_in(0x61);
                                },
                                "hardware interrupt"}),
    [](const ::testing::TestParamInfo<BadAccess>& i) { return std::string(i.param.name); });

TEST(ProtectedMode, NotPresentDescriptorFaults)
{
    SimFixture f("at286");
    f.enter_protected_mode();
    // Byte 5 of a descriptor is its access byte. 12h is 92h without bit 7, still writable data, so
    // nothing but the missing present bit can cause the fault.
    f.pc().processor().data_area()[SimFixture::gdt_offset + SimFixture::sel_low + 5] = 0x12;  // present bit clear
    EXPECT_EQ(f.ends_with([&] { f.pc().processor().read_byte({0, SimFixture::sel_low}); }), exit_status_hang);
    EXPECT_NE(f.pc().hang_reason().find("not present"), std::string::npos);
}

// A descriptor already used is read from the table again at every use: what
// the table holds now decides, not what it held at the last use.
TEST(ProtectedMode, ADescriptorRewrittenInTheTableTakesEffectAtItsNextUse)
{
    auto descriptor_of = [](SimFixture& f, uint16_t selector) {
        // A selector doubles as a byte offset into the table because its index is already
        // multiplied by 8. This holds only while its low three bits are zero.
        return f.pc().processor().data_area() + SimFixture::gdt_offset + selector;
    };
    SimFixture moved("at286");
    moved.enter_protected_mode();
    SimulatedPC& m = moved.pc();
    // This first use matters: a processor that kept the descriptor from here would send the second
    // write to the old base.
    m.processor().write_byte({0x0010, SimFixture::sel_low}, 0x11);
    // Bytes 2 to 4 hold the low 24 bits of the base, low byte first, so 10h in byte 3 adds 1000h.
    // Offset 0010h then lands at 01010h.
    descriptor_of(moved, SimFixture::sel_low)[3] = 0x10;  // base 001000h
    m.processor().write_byte({0x0010, SimFixture::sel_low}, 0x22);
    // The old address must still hold 11h, which shows that the second write moved and was not
    // stored in both places.
    EXPECT_EQ(m.memory().read(0x00010), 0x11);
    EXPECT_EQ(m.memory().read(0x01010), 0x22);

    SimFixture absent("at286");
    absent.enter_protected_mode();
    absent.pc().processor().read_byte({0, SimFixture::sel_low});
    descriptor_of(absent, SimFixture::sel_low)[5] = 0x12;  // present bit clear
    EXPECT_EQ(absent.ends_with([&] { absent.pc().processor().read_byte({0, SimFixture::sel_low}); }), exit_status_hang);
    EXPECT_NE(absent.pc().hang_reason().find("not present"), std::string::npos);

    SimFixture down("at286");
    down.enter_protected_mode();
    down.pc().processor().read_byte({0x0010, SimFixture::sel_readonly});
    // 96h sets the expand-down and writable bits. The valid offsets are now those above the limit,
    // so 0100h becomes legal and 00FFh, legal a moment ago, faults.
    descriptor_of(down, SimFixture::sel_readonly)[5] = 0x96;  // writable, expand-down above limit 00FFh
    down.pc().processor().write_byte({0x0100, SimFixture::sel_readonly}, 0x33);
    EXPECT_EQ(down.pc().memory().read(0x0100), 0x33);
    EXPECT_EQ(down.ends_with([&] {
        down.pc().processor().read_byte({0x00FF, SimFixture::sel_readonly});
    }),
              exit_status_hang);
    EXPECT_NE(down.pc().hang_reason().find("outside the limit"), std::string::npos);
}

// LGDT moves the table: a selector is looked up in the table the register
// names now, and one beyond its new limit faults, however often it was used.
TEST(ProtectedMode, ATableLoadedElsewhereDecidesFromItsNextUse)
{
    SimFixture f("at286");
    f.enter_protected_mode();
    SimulatedPC& m = f.pc();
    uint8_t* data = m.processor().data_area();
    // The table register takes a linear address, so the segment value is turned into one by
    // multiplying by 16.
    const uint32_t data_base = uint32_t{SimulatedPC::data_segment} << 4;
    constexpr uint16_t copy_offset = 0x1200, table_size = 11 * 8;
    std::memcpy(data + copy_offset, data + SimFixture::gdt_offset, table_size);
    // The two tables differ only in this byte, so the address a write reaches tells which table
    // was used.
    data[copy_offset + SimFixture::sel_low + 3] = 0x10;  // base 001000h in the copy
    // Builds the six-byte LGDT operand: the limit, then a 24-bit base, both low byte first, then a
    // zero byte. The limit is the offset of the last valid byte, hence table_size - 1 in the
    // calls.
    auto load_table = [&](uint16_t offset, uint16_t limit) {
        const uint32_t base = data_base + offset;
        const uint8_t image[6] = {static_cast<uint8_t>(limit),      static_cast<uint8_t>(limit >> 8),
                                  static_cast<uint8_t>(base),       static_cast<uint8_t>(base >> 8),
                                  static_cast<uint8_t>(base >> 16), 0};
        m.processor().load_gdtr(image);
    };
    m.processor().write_byte({0x0010, SimFixture::sel_low}, 0x11);
    load_table(copy_offset, table_size - 1);
    m.processor().write_byte({0x0010, SimFixture::sel_low}, 0x22);
    load_table(SimFixture::gdt_offset, table_size - 1);
    // Offset 0020h keeps the third write away from the 11h at 00010h, so each of the three writes
    // can be checked at the end.
    m.processor().write_byte({0x0020, SimFixture::sel_low}, 0x33);
    EXPECT_EQ(m.memory().read(0x00010), 0x11);
    EXPECT_EQ(m.memory().read(0x01010), 0x22);
    EXPECT_EQ(m.memory().read(0x00020), 0x33);

    // The last valid byte is now the one just before this descriptor; base and contents are
    // unchanged, so only the limit can cause the fault.
    load_table(SimFixture::gdt_offset, SimFixture::sel_low - 1);  // the table ends below sel_low
    EXPECT_EQ(f.ends_with([&] { m.processor().read_byte({0, SimFixture::sel_low}); }), exit_status_hang);
    EXPECT_NE(m.hang_reason().find("beyond the global descriptor table"), std::string::npos);
}

TEST(Stack, PushesLandAtStackSegmentAndPushAllStoresTheOldStackPointer)
{
    SimFixture f("at286");
    SimulatedPC& m = f.pc();
    m.processor().load_segment(pmconf::SegmentRegister::ss, SimulatedPC::stack_segment);
    m.processor().set_stack_pointer(0x0200);
    m.processor().push_word(0xBEEF);
    EXPECT_EQ(m.processor().stack_pointer(), 0x01FE);
    // The stack segment is 3000h, so SP 01FEh is linear 301FEh.
    EXPECT_EQ(m.memory().read_word(0x301FE), 0xBEEF);
    m.processor().push_all();
    // PUSHA stores eight words, 16 bytes: 01FEh - 10h = 01EEh.
    EXPECT_EQ(m.processor().stack_pointer(), 0x01EE);
    // The push order is AX, CX, DX, BX, SP, BP, SI, DI. From the new top, DI, SI and BP take
    // offsets 0, 2 and 4, and SP is at 6.
    EXPECT_EQ(m.memory().read_word(0x301EE + 6), 0x01FE) << "the fourth word from the top is SP before the push";
    uint16_t flags = m.processor().flags_word();
    // Mask 0200h is bit 9 of the flags, the interrupt flag.
    EXPECT_TRUE(flags & 0x0200);
    m.processor().disable_interrupts();
    EXPECT_FALSE(m.processor().flags_word() & 0x0200);
}

}  // namespace
}  // namespace simpc::testing
