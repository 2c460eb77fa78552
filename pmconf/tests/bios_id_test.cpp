// The BIOS identification search on small ROM images built in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/bios_id.h"

namespace {

// Segment F000h: 64 KB, zero unless a test places bytes.
class RomImage final : public pmconf::RomBytes {
public:
    // Covers offsets 0 to FFFFh, so a 16-bit offset can address each byte.
    RomImage() : bytes_(0x10000, 0) {}
    void read(uint16_t offset, uint8_t* out, uint16_t count) override
    {
        // The sum is computed as int and cannot wrap at 16 bits: FFFFh + 1 gives 10000h and
        // passes. On a failure ASSERT_LE returns at once, leaving out unfilled.
        ASSERT_LE(offset + count, 0x10000) << "read beyond the segment";
        std::memcpy(out, bytes_.data() + offset, count);
    }
    // Returns the image so that placements can be chained; a later text overwrites an earlier one
    // where they overlap. at() throws if the text runs past FFFFh.
    RomImage& put(uint32_t offset, const std::string& text)
    {
        for (size_t i = 0; i < text.size(); ++i) bytes_.at(offset + i) = static_cast<uint8_t>(text[i]);
        return *this;
    }

private:
    std::vector<uint8_t> bytes_;
};

std::string bios_id(RomImage& rom)
{
    char buffer[pmconf::bios_id_max + 1];
    // Non-zero filler makes sure that an empty result comes from a terminator the search stored,
    // not from a buffer that was zero beforehand.
    std::memset(buffer, '#', sizeof buffer);
    pmconf::find_bios_id(rom, buffer);
    return buffer;
}

TEST(BiosId, TableOfRoms)
{
    // 30 + 9 + 61 = 100 characters, with the needle at indexes 30 to 38, inside the 80 that are
    // kept.
    const std::string hundred = std::string(30, 'a') + "Copyright" + std::string(61, 'b');
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, std::string>> places;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Version searched before Award",
         {{0x9000, "Award Software"}, {0xE000, "BIOS Version 1.0"}},
         "BIOS Version 1.0"},
        {"AMI inside non-printable bytes", {{0xA000, "\x01XAMIY\x80"}}, "XAMIY"},
        {"run of 100 cut to its first 80", {{0xB000, "\x02" + hundred + "\x03"}}, hundred.substr(0, 80)},
        {"needle behind the first 80", {{0xB000, std::string(85, 'z') + "Phoenix"}}, std::string(80, 'z')},
        {"nothing known", {{0x9000, "Some BIOS 1.2 VERSION"}}, ""},
        {"only upper-case COPYRIGHT", {{0xC000, "(C)COPYRIGHT 1990"}}, "(C)COPYRIGHT 1990"},
        {"bytes from 80h end the run",
         {{0xC000,
           "\x85"
           "Award BIOS\x90"}},
         "Award BIOS"},
        {"run begins below the area", {{0x7FF8, "Early text, DTK run"}}, "Early text, DTK run"},
        {"only below the area", {{0x4000, "Version 9"}}, ""},
        {"needle split by a zero", {{0x9000, std::string("Vers\0ion", 8)}}, ""},
        {"needle ending at the area's last byte", {{0xFFFE - 8, "Copyright"}}, "Copyright"},
        {"needle ending at FFFFh, beyond the area", {{0xFFFD, "AMI"}}, ""},
        {"a hit's run goes on to FFFFh",
         {{0xFFF0,
           "\x01"
           "Award 4.51PG-XY"}},
         "Award 4.51PG-XY"},
        {"text runs to the ROM's end", {{0xFFF0, "xx version 3.10"}}, "xx version 3.10"},
        {"needle across the reading blocks", {{0x81FC, "Phoenix"}, {0x9000, "Award"}}, "Phoenix"},
        {"a near miss just before the hit", {{0x8300, "VersioVersion 2"}}, "VersioVersion 2"},
        {"first occurrence in the area", {{0x8100, "CHIPS one"}, {0x8200, "CHIPS two"}}, "CHIPS one"},
        {"string after a long string", {{0x8000, std::string(300, 'q') + "\x7f" + "BIOSIBM 5150"}}, "BIOSIBM 5150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh image for each case keeps the texts of the previous one out of the search.
        RomImage rom;
        for (const auto& [offset, text] : c.places) rom.put(offset, text);
        EXPECT_EQ(bios_id(rom), c.expected);
    }
}

TEST(BiosId, SearchForOneNeedleOnly)
{
    RomImage rom;
    rom.put(0x9000, "Award Software").put(0xE000, "BIOS Version 1.0");
    char buffer[pmconf::bios_id_max + 1] = "stale";
    // Only the given needle counts here, though find_bios_id would prefer the Version text in the
    // same ROM.
    pmconf::search_rom(rom, "Award", buffer);
    EXPECT_STREQ(buffer, "Award Software");
    // The buffer still holds the first result, so a search without a hit has to empty it.
    pmconf::search_rom(rom, "Phoenix", buffer);
    EXPECT_STREQ(buffer, "");
}

// A reader that serves the search itself: its answer, not the C++ loop's, is
// where the text is taken, and the area is asked for as the loop searches it.
class ServingRom final : public pmconf::RomBytes {
public:
    RomImage image;
    // One past the highest 16-bit offset, which stands for "not found".
    uint32_t answer = 0x10000;
    std::string asked;
    void read(uint16_t offset, uint8_t* out, uint16_t count) override { image.read(offset, out, count); }
    bool serve_search(uint16_t from, uint16_t last, const uint8_t* needle, uint16_t length, uint32_t& found) override
    {
        // Keeps the latest request as text, such as "32768..65534 Award". The needle is copied by
        // its length, so it needs no terminator.
        asked = std::to_string(from) + ".." + std::to_string(last) + " " +
                std::string(reinterpret_cast<const char*>(needle), length);
        found = answer;
        return true;
    }
};

TEST(BiosId, SearchServedByTheReaderIsTaken)
{
    ServingRom rom;
    rom.image.put(0x9000, "Award Software").put(0xA000, "\x01other text");
    char buffer[pmconf::bios_id_max + 1] = "stale";
    pmconf::search_rom(rom, "Award", buffer);
    // The upper bound is the area's last byte, FFFEh, and is not lowered by the needle's length.
    EXPECT_EQ(rom.asked, "32768..65534 Award");
    EXPECT_STREQ(buffer, "") << "the reader found none";
    // A003h is the "h" of "other": the run is widened back to A001h, after the 01h byte. The text
    // holds no "Award", so the reader's answer is taken without a comparison.
    rom.answer = 0xA003;
    pmconf::search_rom(rom, "Award", buffer);
    EXPECT_STREQ(buffer, "other text");
}

}  // namespace
