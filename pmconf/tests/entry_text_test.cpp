// The characteristic string, the settings report and the switch-time report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/entry_text.h"

namespace {

using pmconf::MachineEntry;

// Copies the whole object representation, so a test can also compare bytes that belong to no field
// it names. Reading through an unsigned char pointer is the aliasing the language permits.
std::vector<unsigned char> bytes_of(const MachineEntry& e)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&e);
    return std::vector<unsigned char>(p, p + sizeof e);
}

TEST(CharacteristicString, ValidAndInvalidStrings)
{
    struct Case {
        const char* text;
        bool valid;
        std::vector<unsigned char> first7;  // bytes 0 to 6 when valid
    };
    // The first three fields take one or two hex digits and the last two take one to four, stored
    // low byte first. In "1/2/3/4/56789" the last field stops after 5678, giving 78 56, and the 9
    // is ignored as trailing text. In "1/2/3/12345/5" a fifth digit stands where the slash must
    // be, so the string is refused. Blanks may precede a number but not a slash.
    const std::vector<Case> cases = {
        {"3/3/2/0/0", true, {3, 3, 2, 0, 0, 0, 0}},
        {"03/03/02/0000/0000", true, {3, 3, 2, 0, 0, 0, 0}},
        {"ff/FF/fF/FFFF/ffff", true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"1/2/3/4/56789", true, {1, 2, 3, 0x04, 0x00, 0x78, 0x56}},
        {"1/2/3/1234/abcd", true, {1, 2, 3, 0x34, 0x12, 0xCD, 0xAB}},
        {" 1/ 2/\t3/\n4/  5", true, {1, 2, 3, 4, 0, 5, 0}},
        {"1/2/3/4/5 and anything", true, {1, 2, 3, 4, 0, 5, 0}},
        {"0/0/0/0/0", true, {0, 0, 0, 0, 0, 0, 0}},
        {"1/2/3/4", false, {}},
        {"123/1/1/1/1", false, {}},
        {"1 /2/3/4/5", false, {}},
        {"1/2/3/4/", false, {}},
        {"1//2/3/4/5", false, {}},
        {"g/1/1/1/1", false, {}},
        {"1/2/3/12345/5", false, {}},
        {"-1/2/3/4/5", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MachineEntry e;
        // The filler makes a stored zero visible as a change, and shows whether a refused string
        // left the entry alone.
        std::memset(&e, 0xAA, sizeof e);
        const auto before = bytes_of(e);
        ASSERT_EQ(pmconf::parse_characteristic(c.text, e), c.valid);
        auto after = bytes_of(e);
        if (!c.valid) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(std::vector<unsigned char>(after.begin(), after.begin() + 7), c.first7);
        EXPECT_EQ(std::vector<unsigned char>(after.begin() + 7, after.end()),
                  std::vector<unsigned char>(before.begin() + 7, before.end()))
            << "bytes 7 to 15 are the caller's";
    }
}

TEST(Reports, SettingsReportInVerboseMode)
{
    MachineEntry e{};
    e.a20_enable_method = 1;
    e.a20_disable_method = 2;
    e.shutdown_method = 3;
    e.shutdown_flags = 6;
    e.other_flags = 8;
    e.rom_checksum = 0x12AB34CD;
    // Set to a value that would stand out, because the expected report has no line for this byte.
    e.reserved_byte = 0x77;

    testing::internal::CaptureStdout();
    pmconf::print_settings(e, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\tEnable A20 method:      01\n"
              "\tDisable A20 method:     02\n"
              "\tShutdown method:        03\n"
              "\tShutdown flags:       0006\n"
              "\tOther flags:          0008\n"
              "\tBIOS checksum:    12AB34CD\n"
              "\n");

    testing::internal::CaptureStdout();
    pmconf::print_settings(e, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Reports, SwitchTime)
{
    struct Case {
        int16_t count;
        long usec;
    };
    // Each count is worth 31.25 usec and the fraction is cut toward zero: 2 gives 62.5 and so 62,
    // -1 gives -31, and 2147 gives 67093.75 and so 67093.
    const Case cases[] = {
        {0, 0},
        {1, 31},
        {2, 62},
        {-1, -31},
        {-2, -62},
        {32, 1000},
        {2147, 67093},
        // Beyond 2147 the product would overflow 32 bits; the true value is shown.
        {2148, 67125},
        {32767, 1023968},
        {-32768, -1024000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(pmconf::switch_time_usec(c.count), c.usec);
    }

    testing::internal::CaptureStdout();
    pmconf::print_switch_time(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n  Protected mode switch time: 62 usec\n"
              "  (For comparison only.  Your actual switch time may vary.)\n");
}

}  // namespace
