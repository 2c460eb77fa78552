// The run's BIOS checksum on a ROM that a stand-in memory serves.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/probes.h"

namespace {

// Segment F000h only, counting the bytes read; `bank` is added to every byte,
// as a ROM that switches banks when read would change under a second pass.
class RomMemory final : public pmconf::MemoryServices {
public:
    unsigned long reads = 0;
    uint8_t bank = 0;

    uint8_t read_byte(pmconf::FarPointer at) override
    {
        if (at.segment != 0xF000) throw std::logic_error("read outside the ROM");
        ++reads;
        return static_cast<uint8_t>(at.offset * 7 + (at.offset >> 8) + bank);
    }
    void write_byte(pmconf::FarPointer, uint8_t) override { throw std::logic_error("write to the ROM"); }
    pmconf::ProgramSegments program_segments() override { return {0, 0, 0}; }
    uint8_t* data_area() override { return nullptr; }
    size_t data_area_size() override { return 0; }
};

TEST(BiosChecksum, IsTakenOnceARunAndKeptWhateverTheRomShowsLater)
{
    RomMemory rom;
    const uint32_t expected = pmconf::compute_bios_checksum(rom);
    EXPECT_EQ(rom.reads, 32768u) << "the words of F000:8000h to FFFEh";
    rom.bank = 1;
    ASSERT_NE(pmconf::compute_bios_checksum(rom), expected) << "the stand-in's banks must differ";
    rom.bank = 0;

    pmconf::BiosChecksum run;
    rom.reads = 0;
    EXPECT_EQ(run.of(rom), expected);
    rom.bank = 1;
    EXPECT_EQ(run.of(rom), expected);
    EXPECT_EQ(rom.reads, 32768u) << "one pass over the ROM for the whole run";

    pmconf::BiosChecksum next_run;
    EXPECT_NE(next_run.of(rom), expected) << "a new run reads the ROM again";
}

}  // namespace
