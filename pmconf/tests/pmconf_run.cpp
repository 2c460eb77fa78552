// Runs of the built pmconf, and the ROM images and machine profiles of the tests.
#include "tests/pmconf_run.h"

#include <cstdio>

#include "tests/support/pty_session.h"

namespace pmconf_test {

// Adds the machine to the caller's environment, feeds keys to the program through a pipe and runs
// it inside dir, so relative file names land there. The time limit is one minute.
Result run_pmconf(const ScratchDir& dir, const std::string& machine, const std::vector<std::string>& args,
                  const std::string& keys, const std::vector<std::pair<std::string, std::string>>& env)
{
    testsupport::SessionOptions options;
    options.args = args;
    options.env = env;
    options.env.emplace_back("PMCONF_MACHINE", machine);
    options.working_directory = dir.path().string();
    options.raw_cp852 = false;
    options.timeout = std::chrono::milliseconds(60000);
    testsupport::PipeRun run = testsupport::run_with_pipes(testsupport::program_path("pmconf"), keys, options);
    return {run.output, run.exit_status};
}

// The same seed gives the same image. id_at must be at least 1 for the zero in front, and the text
// with its closing zero should end below FFF0h, since the reset jump is written afterwards.
std::vector<uint8_t> rom_image(const std::string& id_text, uint32_t id_at, uint32_t seed)
{
    std::vector<uint8_t> rom(0x10000);
    for (uint8_t& b : rom) {
        seed = seed * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat in short cycles.
        b = static_cast<uint8_t>(seed >> 24);
    }
    rom[id_at - 1] = 0;
    for (size_t i = 0; i < id_text.size(); ++i) rom[id_at + i] = static_cast<uint8_t>(id_text[i]);
    rom[id_at + id_text.size()] = 0;
    const uint8_t reset_jump[] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};  // JMP F000:E05B at FFFF0h
    for (size_t i = 0; i < sizeof reset_jump; ++i) rom[0xFFF0 + i] = reset_jump[i];
    rom[0xFFFE] = 0xFC;
    return rom;
}

uint32_t rom_checksum(const std::vector<uint8_t>& rom)
{
    uint32_t sum = 0;
    for (uint32_t offset = 0x8000; offset < 0x10000; offset += 2) {
        // Bit 15 is copied to bit 0 and also moves on to bit 16: a sum of 8000h becomes 10001h
        // before the next word is added.
        uint32_t bit15 = (sum >> 15) & 1;
        sum = (sum << 1) | bit15;
        sum += static_cast<uint32_t>(rom[offset] | (rom[offset + 1] << 8));
    }
    return sum;
}

std::string write_machine(const ScratchDir& dir, const std::vector<uint8_t>& rom, const std::string& cpu,
                          const std::string& extra)
{
    write_file(dir.file("rom.bin"), std::string(rom.begin(), rom.end()));
    // The extra lines go before the [rom] header, because plain keys behind it would belong to
    // that table.
    std::string profile = "name = \"test\"\ncpu = \"" + cpu + "\"\n" + extra + "\n[rom]\nimage = \"" +
                          dir.file("rom.bin") + "\"\n";
    write_file(dir.file("machine.toml"), profile);
    return dir.file("machine.toml");
}

std::string hex8(uint32_t value)
{
    char text[16];
    // Short values are padded with blanks, not zeros: 1234h gives four blanks and "1234".
    std::snprintf(text, sizeof text, "%8lx", static_cast<unsigned long>(value));
    return text;
}

}  // namespace pmconf_test
