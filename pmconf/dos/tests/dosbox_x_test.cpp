// The DOS programs on DOSBox-X (tests/dosbox_x/run.mjs): PMCONF.EXE on its
// 80286 (through the 80286 handler) and its 80386, and the reset returns.
// A missing Node.js or npm package fails these tests: scripts/setup.sh
// installs both.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos/tests/pmconf_fixtures.h"
#include "dos/tests/rom_reference.h"
#include "tests/support/dosbox_session.h"

namespace {

using dostest::CommandResult;
using dostest::DosboxSession;
using dostest::Emulator;
using dostest::MachineSettings;

#define REQUIRE_DOSBOX_X() ASSERT_EQ(dostest::dosbox_x_missing(), "")

MachineSettings dosbox_x(const char* cputype)
{
    MachineSettings settings;
    settings.emulator = Emulator::dosbox_x;
    settings.cputype = cputype;
    return settings;
}

// What a session of PMCONF.EXE runs gave: each command's output with the ROM's
// checksum and the measured time masked (comparable), its status, and the
// kernel file after the last.
struct ModeRuns {
    std::vector<std::string> outputs;
    std::vector<int> errorlevels;
    std::string kernel_after;
};

ModeRuns run_modes(const char* cputype, const std::string& kernel, const std::vector<std::string>& modes,
                   const std::string& keys)
{
    DosboxSession dos(dosbox_x(cputype));
    dos.copy_in(dostest::dos_program("PMCONF.EXE"), "PMCONF.EXE");
    dos.copy_in(dostest::dos_program("ROMDUMP.EXE"), "ROMDUMP.EXE");
    dos.write_file("PMCORE.EXE", kernel);
    size_t rom = dos.add_command("ROMDUMP.EXE");
    std::vector<size_t> runs;
    for (const std::string& mode : modes) runs.push_back(dos.add_command("PMCONF.EXE " + mode, keys));
    // The 80286's runs go through the handler: far more processor time than
    // the 80386's same runs.
    const bool ran = dos.run(std::chrono::seconds(180));
    EXPECT_TRUE(ran) << dos.log();
    EXPECT_EQ(dos.result(rom).errorlevel, 0);
    if (!ran || dos.result(rom).errorlevel != 0) return {};
    const uint32_t checksum = dostest::reference_checksum(dos.read_file("ROM.BIN"));
    ModeRuns result;
    for (size_t run : runs) {
        result.outputs.push_back(dostest::comparable(dos.result(run).output, checksum));
        result.errorlevels.push_back(dos.result(run).errorlevel);
    }
    std::string after = dos.read_file("PMCORE.EXE");
    // The checksum an entry of the first slot carries is this ROM's (each
    // processor of DOSBox-X has a ROM of its own): masked as in the outputs.
    // The first slot follows the marker and the 16-bit count.
    const std::string marker = "!!MACHINE_DB!!";
    const size_t found = after.find(marker);
    const size_t at = found + marker.size() + 2 + 7;
    if (found != std::string::npos && after.size() > at + 4 &&
        after.substr(at, 4) == dostest::slot(0, 0, 0, 0, 0, checksum).substr(7, 4))
        after.replace(at, 4, "<ck>");
    result.kernel_after = after;
    return result;
}

// The modes that analyse nothing, one after another on one kernel file, on
// DOSBox-X's 80286 (through the handler) and on its 80386: the help, the
// lookup and the settings before and after a forced entry, and the force that
// writes it. The rules are the same on both processors, so every output, every
// status and the kernel file afterwards are the same, with the ROM's checksum
// masked (each processor of DOSBox-X comes with a ROM of its own).
// 60,000 bytes before the kernel's own for the marker search's skips to cross
// (on the 80286 by a loop of their own), with near misses of the marker among them.
std::string ground_before_marker()
{
    std::string bytes;
    for (uint32_t i = 0; bytes.size() < 60000; ++i) {
        bytes += static_cast<char>((i * 37u + 11u) & 0xFFu);
        if (i % 4099 == 0) bytes += "!!MACHINE_D!";
    }
    return bytes;
}

TEST(DosboxX286, ModesWithoutAnalysisEqualThe386)
{
    REQUIRE_DOSBOX_X();
    const std::string ground = ground_before_marker();
    const std::string kernel = ground + dostest::kernel(2, {dostest::with_reserved(dostest::free_slot, 0),
                                                            dostest::with_reserved(dostest::free_slot, 1)});
    const std::vector<std::string> modes = {"-h", "-g", "-s", "-f2/2/4/6/8", "-g", "-s"};
    ModeRuns native = run_modes("386", kernel, modes, "");
    ModeRuns emulated = run_modes("286", kernel, modes, "");
    ASSERT_EQ(native.outputs.size(), modes.size());
    ASSERT_EQ(emulated.outputs.size(), modes.size());
    for (size_t i = 0; i < modes.size(); ++i) {
        SCOPED_TRACE("PMCONF " + modes[i]);
        EXPECT_EQ(emulated.outputs[i], native.outputs[i]);
        EXPECT_EQ(emulated.errorlevels[i], native.errorlevels[i]);
    }
    EXPECT_EQ(emulated.kernel_after, native.kernel_after);
    // The 386 run really wrote the forced entry, and the help ran to its end.
    EXPECT_EQ(dostest::slot_in(native.kernel_after.substr(ground.size()), 0).substr(0, 7),
              dostest::slot(2, 2, 4, 6, 8, 0).substr(0, 7));
    EXPECT_NE(native.kernel_after.find("<ck>"), std::string::npos);
    EXPECT_NE(native.outputs[0].find("-h"), std::string::npos) << native.outputs[0];
}

// An analysis on DOSBox-X's 80286 takes the 80286 paths (the code 9 and code A
// trials, their safety checks and the timing of each), so its output is not
// the 386 run's: it is compared line by line with the Linux pmconf on the
// simulated 80286 AT, which runs the same rules (checksum and measured time
// masked), keys from a file. A session runs ROMDUMP.EXE first for this ROM's
// checksum.
struct Run286 {
    std::unique_ptr<DosboxSession> dos;
    std::vector<size_t> runs;
    uint32_t checksum = 0;
};

Run286 run_on_286(const std::string& kernel, const std::vector<std::pair<std::string, std::string>>& commands)
{
    Run286 r{std::make_unique<DosboxSession>(dosbox_x("286")), {}, 0};
    r.dos->copy_in(dostest::dos_program("PMCONF.EXE"), "PMCONF.EXE");
    r.dos->copy_in(dostest::dos_program("ROMDUMP.EXE"), "ROMDUMP.EXE");
    r.dos->write_file("PMCORE.EXE", kernel);
    size_t rom = r.dos->add_command("ROMDUMP.EXE");
    for (const auto& [args, keys] : commands) r.runs.push_back(r.dos->add_command("PMCONF.EXE " + args, keys));
    const bool ran = r.dos->run(std::chrono::seconds(180));
    EXPECT_TRUE(ran) << r.dos->log();
    EXPECT_EQ(r.dos->result(rom).errorlevel, 0);
    if (ran) r.checksum = dostest::reference_checksum(r.dos->read_file("ROM.BIN"));
    return r;
}

// The simulated PC's checksum, as an analysis prints it.
uint32_t printed_checksum(const std::string& output)
{
    size_t label = output.find("BIOS checksum:    ");
    return label == std::string::npos ? 0
                                      : static_cast<uint32_t>(std::stoul(output.substr(label + 18, 8), nullptr, 16));
}

// A function, not a global: the fixtures' own constants may not be made yet
// while this file's globals are.
std::string three_free_slots()
{
    return dostest::kernel(3, {dostest::with_reserved(dostest::free_slot, 0),
                               dostest::with_reserved(dostest::free_slot, 1),
                               dostest::with_reserved(dostest::free_slot, 2)});
}

// Analyse-only with a comment, with its copy file; and -3, which ends after
// the banner where the processor probe (the binding's own 80286 code) finds an
// 80286.
TEST(DosboxX286, AnalyseOnlyAndProbeMatchTheSimulatedAt286)
{
    REQUIRE_DOSBOX_X();
    ASSERT_TRUE(dostest::host_pmconf_built()) << HOST_PMCONF;
    const std::string keys = " a note\r\n" + std::string(16, ' ');
    const std::string before = three_free_slots();
    Run286 r = run_on_286(before, {{"-a -dNOTES -v", keys}, {"-3", keys}});
    ASSERT_NE(r.checksum, 0u);
    const CommandResult& analyse = r.dos->result(r.runs[0]);
    const CommandResult& probe = r.dos->result(r.runs[1]);

    std::string sim_notes;
    int sim_status = -1;
    std::string sim = dostest::run_on_simulated_pc("at286", "-a -dNOTES -v", before, keys, &sim_status, "NOTES.DB",
                                                   &sim_notes);
    const uint32_t sim_checksum = printed_checksum(sim);
    ASSERT_NE(sim_checksum, 0u) << sim;
    EXPECT_EQ(dostest::comparable(analyse.output, r.checksum), dostest::comparable(sim, sim_checksum));
    EXPECT_EQ(analyse.errorlevel, sim_status);
    EXPECT_EQ(dostest::comparable(r.dos->read_file("NOTES.DB"), r.checksum),
              dostest::comparable(sim_notes, sim_checksum));
    EXPECT_EQ(r.dos->read_file("PMCORE.EXE"), before);

    sim = dostest::run_on_simulated_pc("at286", "-3", before, keys, &sim_status);
    EXPECT_EQ(dostest::comparable(probe.output, r.checksum), dostest::comparable(sim, sim_checksum));
    EXPECT_EQ(probe.errorlevel, sim_status);
    EXPECT_EQ(sim.find("keyboard"), std::string::npos) << sim;
}

// A whole configure run with -v -t: its output, and the entry it writes into
// the first slot (the simulated PC's, with this ROM's checksum).
TEST(DosboxX286, ConfigureRunMatchesTheSimulatedAt286)
{
    REQUIRE_DOSBOX_X();
    ASSERT_TRUE(dostest::host_pmconf_built()) << HOST_PMCONF;
    const std::string keys(16, ' ');
    const std::string before = three_free_slots();
    Run286 r = run_on_286(before, {{"-v -t", keys}});
    ASSERT_NE(r.checksum, 0u);
    const CommandResult& configure = r.dos->result(r.runs[0]);

    std::string sim_kernel;
    int sim_status = -1;
    std::string sim = dostest::run_on_simulated_pc("at286", "-v -t", before, keys, &sim_status, "PMCORE.EXE",
                                                   &sim_kernel);
    EXPECT_EQ(dostest::comparable(configure.output, r.checksum), dostest::comparable(sim, printed_checksum(sim)));
    EXPECT_EQ(configure.errorlevel, sim_status);
    EXPECT_EQ(sim_status, 0) << sim;
    ASSERT_EQ(sim_kernel.size(), before.size());
    std::string entry = dostest::slot_in(sim_kernel, 0);
    for (int i = 0; i < 4; ++i) entry[static_cast<size_t>(7 + i)] = static_cast<char>(r.checksum >> (8 * i));
    std::string expected = sim_kernel;
    expected.replace(dostest::filler_before.size() + 16, 16, entry);
    EXPECT_EQ(r.dos->read_file("PMCORE.EXE"), expected);
    EXPECT_FALSE(r.dos->has_file("__CFGCK.DAT"));
}

// RESET286.COM (tests/reset286.asm): the code-A and code-9 returns in 80286
// code on DOSBox-X's 80286, each trip checked as the round trips are. This
// BIOS resumes both after the processor's shutdown, leaves the 8259 masks as
// they were (all lines masked, as the switch set them) and CMOS register 0Fh
// holding the code.
TEST(DosboxX286, CodeAAndCode9ReturnsIn80286Code)
{
    REQUIRE_DOSBOX_X();
    DosboxSession dos(dosbox_x("286"));
    dos.copy_in(dostest::dos_program("RESET286.COM"), "RESET286.COM");
    size_t trips = dos.add_command("RESET286.COM");
    ASSERT_TRUE(dos.run()) << dos.log();

    std::string expected = "processor 80286\r\n";
    for (const char* code : {"A", "9"}) {
        for (int i = 1; i <= 3; ++i) {
            expected += std::string("code ") + code + " trip " + std::to_string(i) +
                        ": ok, BIOS left masks FF/FF, CMOS 0F 0" + (code[0] == 'A' ? "A" : "9") + "\r\n";
        }
    }
    EXPECT_EQ(dos.result(trips).output, expected + "done\r\n");
    EXPECT_EQ(dos.result(trips).errorlevel, 0);
}

// SER286.COM (tests/series286.asm): the binding's native switch series, the
// code PMCONF.EXE links, on DOSBox-X's 80286 and on its 80386 (which also
// takes the 386 return): whole series of codes A and 9 with the 8042's A20
// methods, and each stop the series hands to the engine (a method outside the
// table before any switch, an unknown A20 method, A20 that stays off, a first
// switch without A20), every case checked for real mode, the stack, the
// segments, the interrupt flag, the 8259 masks and A20.
TEST(DosboxX, NativeSwitchSeriesOnThe80286AndThe80386)
{
    REQUIRE_DOSBOX_X();
    for (const char* cpu : {"286", "386"}) {
        SCOPED_TRACE(cpu);
        const bool is_386 = cpu == std::string("386");
        DosboxSession dos(dosbox_x(cpu));
        dos.copy_in(dostest::dos_program("SER286.COM"), "SER286.COM");
        size_t series = dos.add_command("SER286.COM");
        ASSERT_TRUE(dos.run()) << dos.log();

        std::string expected = std::string("processor 80") + cpu + "\r\n";
        auto line = [&](const char* name, const char* stop, const char* switches) {
            expected += std::string(name) + ": stop " + stop + ", switches " + switches + ": ok\r\n";
        };
        line("code A", "0001", "0003");
        line("code 9", "0001", "0003");
        line("code A, 8042 with pulse, masks kept", "0001", "0002");
        if (is_386) line("386", "0001", "0003");
        line("method 7", "0000", "0000");
        line("no switch", "0001", "0000");
        line("enable method 9", "0003", "0000");
        line("disable method 9", "0004", "0002");
        line("no switch", "0001", "0000");
        line("A20 stays off", "0002", "0000");
        line("first without A20", "0002", "0001");
        EXPECT_EQ(dos.result(series).output, expected + "done\r\n");
        EXPECT_EQ(dos.result(series).errorlevel, 0);
    }
}

// The checksum's rule over `words` words of the image from `from` on, as
// rom_reference.cpp states it for the whole upper half.
uint32_t checksum_of(const std::string& rom, size_t from, size_t words)
{
    uint32_t sum = 0;
    for (size_t at = from; at < from + 2 * words; at += 2)
        sum = ((sum << 1) | ((sum >> 15) & 1)) +
              (static_cast<uint8_t>(rom[at]) | static_cast<uint8_t>(rom[at + 1]) << 8);
    return sum;
}

// ROM286.COM (tests/rom286.asm): the binding's ROM scans, the code PMCONF.EXE
// links, on DOSBox-X's 80286 and 80386 over images of the test's, against the
// rules computed here: the checksum (words whose sums carry out of bit 15 and
// out of bit 31; a count that is no multiple of eight) and the first place of
// a needle in 8000h..FFFEh (at the last place it may occupy, across the C++
// loop's 512-byte block boundary, behind partial matches, one ending at FFFFh
// or starting below 8000h that does not count).
TEST(DosboxX, NativeRomScansOnThe80286AndThe80386)
{
    REQUIRE_DOSBOX_X();
    constexpr long none = -1;
    struct Image {
        std::string rom;
        std::vector<std::pair<std::string, long>> needles;  // each with its first place
    };
    auto put = [](std::string& rom, size_t at, const std::string& text) { rom.replace(at, text.size(), text); };
    std::vector<Image> images(3);
    // Bytes of a fixed pseudo-random run, letters turned into bytes above 7Fh.
    std::string& noisy = images[0].rom;
    uint32_t seed = 12345;
    for (int i = 0; i < 0x10000; ++i) {
        seed = seed * 1103515245u + 12345u;
        auto c = static_cast<char>(seed >> 16);
        noisy += std::isalpha(static_cast<unsigned char>(c)) ? static_cast<char>(c | 0x80) : c;
    }
    put(noisy, 0x9000, "Awar!");
    put(noisy, 0xFFFA, "Award");
    put(noisy, 0x8100, "AM!");
    put(noisy, 0x81FF, "AMI");
    put(noisy, 0x7FFE, "Version");
    put(noisy, 0xA000, "Version");
    put(noisy, 0xB000, "aaaab");
    images[0].needles = {{"Award", 0xFFFA}, {"AMI", 0x81FF}, {"Version", 0xA000}, {"aab", 0xB002}, {"nowhere", none}};
    // Zeros with texts at the area's ends.
    std::string& sparse = images[1].rom;
    sparse.assign(0x10000, '\0');
    put(sparse, 0x7FFD, "BIOSIBM");
    put(sparse, 0xC000, "COPYRIGHT");
    put(sparse, 0xFFF9, "Phoeni");
    put(sparse, 0xFFFF, "x");
    images[1].needles = {
        {"SIBM", 0x8000}, {"BIOSIBM", none}, {"COPYRIGHT", 0xC000}, {"Phoenix", none}, {"Phoeni", 0xFFF9}};
    // Every bit set (but for the last byte): every word carries.
    images[2].rom.assign(0x10000, '\xFF');
    put(images[2].rom, 0xFFFE, "Z");
    images[2].needles = {{std::string(3, '\xFF'), 0x8000}, {"A", none}, {"Z", 0xFFFE}};

    for (const char* cpu : {"286", "386"}) {
        SCOPED_TRACE(cpu);
        DosboxSession dos(dosbox_x(cpu));
        dos.copy_in(dostest::dos_program("ROM286.COM"), "ROM286.COM");
        std::string names;
        for (size_t i = 0; i < images.size(); ++i) {
            const std::string n = std::to_string(i);
            std::string lines;
            for (const auto& [needle, at] : images[i].needles) lines += needle + "\r\n";
            dos.write_file("ROM" + n + ".BIN", images[i].rom);
            dos.write_file("NEED" + n + ".TXT", lines);
            names += n;
        }
        size_t run = dos.add_command("ROM286.COM " + names);
        ASSERT_TRUE(dos.run()) << dos.log();

        std::string expected = std::string("processor 80") + cpu + "\r\n";
        for (size_t i = 0; i < images.size(); ++i) {
            const std::string& rom = images[i].rom;
            ASSERT_EQ(checksum_of(rom, 0x8000, 0x4000), dostest::reference_checksum(rom)) << "image " << i;
            expected += "image " + std::to_string(i) + "\r\n";
            expected += "checksum " + dostest::hex(checksum_of(rom, 0x8000, 0x4000), "%08X") + "\r\n";
            expected += "checksum of 3FFDh " + dostest::hex(checksum_of(rom, 0x8006, 0x3FFD), "%08X") + "\r\n";
            for (const auto& [needle, at] : images[i].needles) {
                std::string shown = needle;
                for (char& c : shown)
                    if (c < ' ' || c > '~') c = '?';
                expected += "find " + shown + ": " +
                            (at == none ? "none" : dostest::hex(static_cast<uint32_t>(at), "%04X")) + "\r\n";
            }
        }
        EXPECT_EQ(dos.result(run).output, expected + "done\r\n");
        EXPECT_EQ(dos.result(run).errorlevel, 0);
    }
}

// ROUNDTRP.EXE (boot/round_trips.cpp) under DOS on DOSBox-X's 80386: the
// binding's routines and the switch engine as the boot image links them, each
// trip checked as on Bochs. This BIOS resumes every code through every reset
// (shutdown code 09h included), leaves CMOS register 0Fh holding the code it
// resumed, keeps the 8259 masks for code 05h, and no reset turns A20 on.
TEST(DosboxX386, ResetReturnsOfEveryCodeComeBackAsPromised)
{
    REQUIRE_DOSBOX_X();
    DosboxSession dos(dosbox_x("386"));
    dos.copy_in(dostest::dos_program("ROUNDTRP.EXE"), "ROUNDTRP.EXE");
    size_t trips = dos.add_command("ROUNDTRP.EXE");
    ASSERT_TRUE(dos.run()) << dos.log();

    std::string expected = "round trips on this BIOS\r\n";
    auto line = [&](const std::string& text) { expected += text + "\r\n"; };
    for (int i = 1; i <= 6; ++i) line("code A trip " + std::to_string(i) + ": ok, CMOS 0F 0A");
    for (int i = 1; i <= 6; ++i) line("386 trip " + std::to_string(i) + ": ok, CMOS 0F 00");
    line("direct code A trip 1: ok, masks AB/B8, A20 off, CMOS 0F 0A");
    for (const char* how : {"shutdown", "8042 reset", "port 92h reset"}) {
        line(std::string(how) + " code 0A trip 1: ok, masks AB/B8, A20 off, CMOS 0F 0A");
        line(std::string(how) + " code 05 trip 1: ok, masks AB/B8, A20 off, CMOS 0F 05");
    }
    line("code 9: switching");
    for (int i = 1; i <= 3; ++i) line("code 9 trip " + std::to_string(i) + ": ok, CMOS 0F 09");
    for (const char* how : {"shutdown", "8042 reset", "port 92h reset"})
        line(std::string(how) + " code 09 trip 1: ok, masks AB/B8, A20 off, CMOS 0F 09");
    line("done");
    EXPECT_EQ(dos.result(trips).output, expected);
    EXPECT_EQ(dos.result(trips).errorlevel, 0);
}

// A whole configure run with -v -t on DOSBox-X's 80386 (A20 off at the start,
// since its DOS keeps out of the HMA; a fixed pace for the timing), compared
// line by line with the Linux pmconf on the simulated 80386 AT, as the DOSBox
// run is; the slot and the copy file it wrote.
TEST(DosboxX386, ConfigureRunMatchesTheSimulatedAt386)
{
    REQUIRE_DOSBOX_X();
    ASSERT_TRUE(dostest::host_pmconf_built()) << HOST_PMCONF;
    const std::string before = dostest::kernel(3, {dostest::with_reserved(dostest::free_slot, 0),
                                                   dostest::with_reserved(dostest::free_slot, 1),
                                                   dostest::with_reserved(dostest::free_slot, 2)});
    const std::string keys(12, ' ');
    DosboxSession dos(dosbox_x("386"));
    dos.copy_in(dostest::dos_program("PMCONF.EXE"), "PMCONF.EXE");
    dos.copy_in(dostest::dos_program("ROMDUMP.EXE"), "ROMDUMP.EXE");
    dos.write_file("PMCORE.EXE", before);
    size_t rom = dos.add_command("ROMDUMP.EXE");
    size_t configure = dos.add_command("PMCONF.EXE -v -t", keys);
    ASSERT_TRUE(dos.run()) << dos.log();
    ASSERT_EQ(dos.result(rom).errorlevel, 0);
    const uint32_t checksum = dostest::reference_checksum(dos.read_file("ROM.BIN"));

    const std::string& out = dos.result(configure).output;
    EXPECT_EQ(dos.result(configure).errorlevel, 0) << out;
    std::string expected = before;
    expected.replace(dostest::filler_before.size() + 16, 16, dostest::slot(2, 2, 4, 0, 0, checksum));
    EXPECT_EQ(dos.read_file("PMCORE.EXE"), expected);
    const std::string copy_name = dostest::hex(checksum, "%x") + ".DB";
    EXPECT_NE(dos.read_file(copy_name).find("db_entry 002h 002h 004h 00000h 00000h 0" + dostest::hex(checksum, "%08X") +
                                            "h 000h 00000h 00000h\r\n"),
              std::string::npos)
        << copy_name;
    EXPECT_FALSE(dos.has_file("__CFGCK.DAT"));

    std::string sim = dostest::run_on_simulated_pc("at386", "-v -t", before, keys);
    size_t label = sim.find("BIOS checksum:    ");
    ASSERT_NE(label, std::string::npos) << sim;
    uint32_t sim_checksum = static_cast<uint32_t>(std::stoul(sim.substr(label + 18, 8), nullptr, 16));
    EXPECT_EQ(dostest::comparable(out, checksum), dostest::comparable(sim, sim_checksum));
}

}  // namespace
