// The run's BIOS checksum on a ROM that a stand-in memory serves; the VCPI probe
// on a DOS with and without a memory manager.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/probes.h"
#include "analysis/run_context.h"
#include "analysis/tests/fake_machine.h"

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

// A memory that serves the checksum itself: its sum is the checksum, asked
// for over the words of F000:8000h on, and the ROM is not read.
TEST(BiosChecksum, SumServedByTheMemoryIsTaken)
{
    struct ServingMemory final : public pmconf::MemoryServices {
        pmconf::FarPointer asked_from{};
        uint16_t asked_words = 0;
        uint8_t read_byte(pmconf::FarPointer) override { throw std::logic_error("ROM read"); }
        void write_byte(pmconf::FarPointer, uint8_t) override { throw std::logic_error("write to the ROM"); }
        pmconf::ProgramSegments program_segments() override { return {0, 0, 0}; }
        uint8_t* data_area() override { return nullptr; }
        size_t data_area_size() override { return 0; }
        bool serve_rom_checksum(pmconf::FarPointer from, uint16_t words, uint32_t& sum) override
        {
            asked_from = from;
            asked_words = words;
            sum = 0x89ABCDEF;
            return true;
        }
    } memory;
    EXPECT_EQ(pmconf::compute_bios_checksum(memory), 0x89ABCDEFu);
    EXPECT_EQ(memory.asked_from.segment, 0xF000);
    EXPECT_EQ(memory.asked_from.offset, 0x8000);
    EXPECT_EQ(memory.asked_words, 0x4000);
}

// DOS with the files of FakeFiles and, when `manager_loaded`, the memory
// manager's device EMMXXXX0 (device information bit 0080h) in front of any file
// of that name; the INT 67h vector; and an expanded memory manager that hands out
// page handles and answers the VCPI check when it has VCPI.
class EmmMachine : public pmconf_test::FakeMachine,
                   public pmconf::DosVectorServices,
                   public pmconf::ExpandedMemoryServices {
public:
    bool manager_loaded = false;
    pmconf::FarPointer int67{0, 0};
    bool has_vcpi = true;
    bool device_open = false;
    int vcpi_checks = 0;
    std::set<uint16_t> pages;  // handed out and not released

    EmmMachine()
    {
        pmconf::MachineServices roles{};
        roles.memory = this;
        roles.stack = this;
        roles.console = this;
        roles.files = this;
        roles.vectors = this;
        roles.ems = this;
        run_ = std::make_unique<pmconf::AnalysisRun>(roles, settings_, checksum_);
    }
    pmconf::AnalysisRun& run() { return *run_; }

    pmconf::DosHandle dos_open_read(const char* name) override
    {
        if (!manager_loaded || std::string(name) != "EMMXXXX0") return FakeFiles::dos_open_read(name);
        device_open = true;
        return device_handle;
    }
    bool dos_close(pmconf::DosHandle h) override
    {
        if (h != device_handle) return FakeFiles::dos_close(h);
        device_open = false;
        return true;
    }
    bool dos_device_info(pmconf::DosHandle h, uint16_t& info) override
    {
        info = h == device_handle ? 0x80C0 : 0x0002;  // a character device; a file on drive C
        return true;
    }

    pmconf::FarPointer dos_get_vector(uint8_t vector) override
    {
        if (vector != 0x67) throw std::logic_error("unexpected vector");
        return int67;
    }
    void dos_set_vector(uint8_t, pmconf::FarPointer) override { throw std::logic_error("unexpected dos_set_vector"); }

    uint16_t ems_allocate_page() override
    {
        uint16_t handle = static_cast<uint16_t>(pages.size() + 1);
        pages.insert(handle);
        return handle;
    }
    uint8_t ems_vcpi_check() override
    {
        ++vcpi_checks;
        return has_vcpi ? 0x00 : 0x84;  // 84h: function not supported
    }
    void ems_release(uint16_t handle) override { pages.erase(handle); }

private:
    static constexpr pmconf::DosHandle device_handle = 90;
    pmconf::AnalysisSettings settings_{};
    pmconf::BiosChecksum checksum_;
    std::unique_ptr<pmconf::AnalysisRun> run_;
};

// VCPI counts only behind a memory manager's device whose INT 67h vector is set;
// the manager is asked only then (a null vector would be called into nothing),
// and the page taken for the check is given back.
TEST(VcpiProbe, AsksTheManagerOnlyBehindItsDeviceAndASetVector)
{
    const pmconf::FarPointer set{0x0100, 0xC800};
    const struct {
        const char* name;
        bool manager_loaded;
        bool file_named_like_it;
        pmconf::FarPointer int67;
        bool has_vcpi;
        bool present;
        int vcpi_checks;
    } cases[] = {
        {"manager with VCPI", true, false, set, true, true, 1},
        {"manager without VCPI", true, false, set, false, false, 1},
        {"manager in front of a file of its name", true, true, set, true, true, 1},
        {"a plain file named EMMXXXX0, no manager", false, true, set, true, false, 0},
        {"no such name", false, false, set, true, false, 0},
        {"manager's device with a null INT 67h vector", true, false, {0, 0}, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmmMachine m;
        m.manager_loaded = c.manager_loaded;
        if (c.file_named_like_it) m.files["EMMXXXX0"] = "not a device";
        m.int67 = c.int67;
        m.has_vcpi = c.has_vcpi;
        EXPECT_EQ(pmconf::vcpi_present(m.run()), c.present);
        EXPECT_EQ(m.vcpi_checks, c.vcpi_checks);
        EXPECT_TRUE(m.pages.empty()) << "the page of the check is released";
        EXPECT_FALSE(m.device_open) << "the device is closed again";
    }
}

}  // namespace
