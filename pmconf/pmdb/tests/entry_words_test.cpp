// A machine entry in words: every method code, each flag bit, the codes and bits
// without a meaning, and the lines under an entry.
#include "pmdb/entry_words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Compares the words pmdb gives for a machine entry with the exact texts expected. The first two
// tests call the functions for single fields, method codes and flag words, with values that have
// no meaning among them. The last one prints a whole entry through print_entry_words into a memory
// stream and checks the complete block, so labels, alignment and the order of the lines count too.
TEST(EntryWords, MethodCodes)
{
    struct Case {
        uint8_t code;
        std::string enable, disable, shutdown;
    };
    // A code's meaning depends on the field: 05h is a method only for the shutdown, 07h has words
    // only for disabling, and FFh means none found in all three.
    const Case cases[] = {
        {0x01, "01 8042 output port, then its FFh command", "01 8042 output port, then its FFh command",
         "01 processor reset, shutdown code 09h"},
        {0x02, "02 8042 output port, without the FFh command", "02 8042 output port, without the FFh command",
         "02 processor reset, shutdown code 0Ah"},
        {0x03, "03 system control port 92h", "03 system control port 92h",
         "03 processor reset, shutdown code 09h with the split frame"},
        {0x04, "04 port F2h", "04 port F2h, whose disabling does nothing",
         "04 the 80386 leaves protected mode itself, no reset"},
        {0x05, "05 not a method", "05 not a method", "05 Touchdown reset switch"},
        {0x07, "07 not a method", "07 no action", "07 not a method"},
        {0xFF, "FF none found", "FF none found", "FF none found"},
        {0x00, "00 not a method", "00 not a method", "00 not a method"},
        {0x42, "42 not a method", "42 not a method", "42 not a method"},
    };
    for (const Case& c : cases) {
        // Traced as an int, since a uint8_t would be shown as a character.
        SCOPED_TRACE(static_cast<int>(c.code));
        // The second argument picks the list: false for enabling, true for disabling.
        EXPECT_EQ(pmdb::a20_method_words(c.code, false), c.enable);
        EXPECT_EQ(pmdb::a20_method_words(c.code, true), c.disable);
        EXPECT_EQ(pmdb::return_method_words(c.code), c.shutdown);
    }
}

TEST(EntryWords, FlagBits)
{
    EXPECT_EQ(pmdb::shutdown_flag_words(0x0000), "0000h none");
    EXPECT_EQ(pmdb::shutdown_flag_words(0x0002), "0002h save and restore the 8259 masks around the switch");
    // Named bits come in rising order, joined by commas: 0006h is 0002h and 0004h.
    EXPECT_EQ(pmdb::shutdown_flag_words(0x0006),
              "0006h save and restore the 8259 masks around the switch, mask every interrupt line during the switch");
    EXPECT_EQ(pmdb::shutdown_flag_words(0x000C),
              "000Ch mask every interrupt line during the switch, save the coprocessor");
    // Bits without a name are gathered into one value, here 8000h and 0001h.
    EXPECT_EQ(pmdb::shutdown_flag_words(0x8001), "8001h bits 8001h without a meaning");
    EXPECT_EQ(pmdb::other_flag_words(0x0008), "0008h the first kind of Vectra");
    EXPECT_EQ(pmdb::other_flag_words(0x0108), "0108h the first kind of Vectra, bits 0100h without a meaning");
    // The two flag words have separate lists: 0002h has a name in the shutdown flags and none
    // here.
    EXPECT_EQ(pmdb::other_flag_words(0x0002), "0002h bits 0002h without a meaning");
}

TEST(EntryWords, LinesUnderTheEntry)
{
    // Zeroed first, so the other flags, which are not set here, print as none.
    pmconf::MachineEntry entry{};
    entry.a20_enable_method = 2;
    entry.a20_disable_method = 2;
    entry.shutdown_method = 2;
    entry.shutdown_flags = 0x0006;
    entry.rom_checksum = 0x5536306D;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    pmdb::print_entry_words(out, entry);
    std::fclose(out);
    EXPECT_EQ(std::string(text, size),
              "    Enable A20 method:  02 8042 output port, without the FFh command\n"
              "    Disable A20 method: 02 8042 output port, without the FFh command\n"
              "    Shutdown method:    02 processor reset, shutdown code 0Ah\n"
              "    Shutdown flags:     0006h save and restore the 8259 masks around the switch, mask every interrupt "
              "line during the switch\n"
              "    Other flags:        0000h none\n"
              "    BIOS checksum:      5536306D\n");
    std::free(text);
}

}  // namespace
