// The DOS disk image as a user gets it: a 1.44 MB FAT12 floppy whose files,
// read back with mtools, are every DOS program of the build, the sample kernel
// file and the README; and those programs, copied from the image, run in DOSBox.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"
#include "tests/support/dosbox_session.h"
#include "tests/support/pty_session.h"

namespace {

using pmconf_test::read_file;
using pmconf_test::ScratchDir;

std::vector<std::string> disk_programs()
{
    std::vector<std::string> names;
    std::stringstream list(DOS_DISK_PROGRAMS);
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    return names;
}

// Every file of the image's root folder, copied out by mtools: name and bytes.
std::map<std::string, std::string> files_on_disk(const ScratchDir& into)
{
    testsupport::SessionOptions options;
    options.args = {"-i", DOS_DISK_IMAGE, "-n", "-m", "::/*", into.path().string()};
    options.env = {{"MTOOLS_SKIP_CHECK", "1"}};
    testsupport::PipeRun run = testsupport::run_with_pipes(DOS_MCOPY, "", options);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(into.path()))
        files[entry.path().filename().string()] = read_file(entry.path().string());
    return files;
}

uint16_t word_at(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                             << 8);
}

TEST(DosDisk, AFloppyOfEveryProgramTheSampleKernelAndTheReadme)
{
    const std::string image = read_file(DOS_DISK_IMAGE);
    ASSERT_EQ(image.size(), 1474560u) << "a 1.44 MB floppy";
    // The boot sector's parameters of a 3.5-inch high-density disk.
    EXPECT_EQ(word_at(image, 11), 512) << "bytes per sector";
    EXPECT_EQ(word_at(image, 19), 2880) << "sectors";
    EXPECT_EQ(static_cast<unsigned char>(image[21]), 0xF0) << "media descriptor";
    EXPECT_EQ(image.substr(54, 8), "FAT12   ");
    EXPECT_EQ(word_at(image, 510), 0xAA55);

    ScratchDir out;
    const std::map<std::string, std::string> files = files_on_disk(out);
    std::set<std::string> expected{"PMCORE.EXE", "README.TXT"};
    for (const std::string& program : disk_programs()) {
        expected.insert(program);
        auto found = files.find(program);
        ASSERT_NE(found, files.end()) << program;
        EXPECT_TRUE(found->second == read_file(dostest::dos_program(program)))
            << program << " differs from the build's";
    }
    std::set<std::string> names;
    for (const auto& [name, bytes] : files) names.insert(name);
    EXPECT_EQ(names, expected);
    for (const char* user_program : {"PMCONF.EXE", "ROMDUMP.EXE", "SWEETS.EXE"})
        EXPECT_EQ(expected.count(user_program), 1u) << user_program << ": the list lost a program";

    // README.TXT: a DOS text (every line ended by CR LF), in code page 437.
    const std::string readme = files.at("README.TXT");
    ASSERT_FALSE(readme.empty());
    for (size_t i = 0; i < readme.size(); ++i) {
        if (readme[i] == '\n') {
            ASSERT_TRUE(i > 0 && readme[i - 1] == '\r') << "a bare LF at " << i;
        }
        if (readme[i] == '\r') {
            ASSERT_TRUE(i + 1 < readme.size() && readme[i + 1] == '\n') << "a bare CR at " << i;
        }
    }
    EXPECT_EQ(readme.substr(readme.size() - 2), "\r\n");
    for (const char* says : {"80386", "VCPI", "ROMDUMP", "[rom] image"})
        EXPECT_NE(readme.find(says), std::string::npos) << says;
}

// The programs as a user starts them from the disk: the sample kernel file is
// one that PMCONF reads, ROMDUMP writes the ROM's 64 KB, and every program
// comes back to DOS with its errorlevel after writing something.
TEST(DosDisk, ProgramsRunFromTheImageInDosbox)
{
    REQUIRE_DOSBOX();
    ScratchDir out;
    const std::map<std::string, std::string> files = files_on_disk(out);
    ASSERT_FALSE(files.empty());
    dostest::DosboxSession dos;
    for (const auto& [name, bytes] : files) dos.write_file(name, bytes);
    const size_t lookup = dos.add_command("PMCONF -g");
    const size_t force = dos.add_command("PMCONF -f3/3/2/6/8");
    const size_t found = dos.add_command("PMCONF -g");
    const size_t romdump = dos.add_command("ROMDUMP");
    std::map<std::string, size_t> runs;
    for (const std::string& program : disk_programs())
        if (program != "PMCONF.EXE" && program != "ROMDUMP.EXE") runs[program] = dos.add_command(program);
    ASSERT_TRUE(dos.run()) << dos.log();

    // The sample kernel: a fresh table without this machine, which then takes a forced entry.
    EXPECT_NE(dos.result(lookup).output.find("PMCONF: machine not in database ("), std::string::npos)
        << dos.result(lookup).output;
    EXPECT_EQ(dos.result(force).errorlevel, 0) << dos.result(force).output;
    EXPECT_NE(dos.result(found).output.find("PMCONF: machine already in PMCORE's database"), std::string::npos)
        << dos.result(found).output;
    EXPECT_EQ(dos.result(found).errorlevel, 0);
    EXPECT_EQ(dos.read_file("PMCORE.EXE").size(), files.at("PMCORE.EXE").size());
    EXPECT_EQ(dos.result(romdump).errorlevel, 0);
    EXPECT_EQ(dos.has_file("ROM.BIN") ? dos.read_file("ROM.BIN").size() : 0u, 65536u);
    for (const auto& [program, index] : runs) {
        const dostest::CommandResult& r = dos.result(index);
        EXPECT_GE(r.errorlevel, 0) << program << " did not come back to DOS";
        EXPECT_FALSE(r.output.empty()) << program;
    }
}

}  // namespace
