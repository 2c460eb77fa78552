// Machine profiles: the catalogue, the TOML reader's errors, and the process
// machine that PMCONF_MACHINE picks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "simpc/tests/sim_fixture.h"

namespace simpc::testing {
namespace {

// Checks how a machine profile is made from a catalogue name, from TOML text or from a file, and
// what is reported when that fails. Name and path both go through resolve_profile, and errors
// arrive as ProfileError, whose text must name the source and the field. Profiles are also built
// into a SimulatedPC, since some mistakes show only then. The last tests end the process, so they
// run inside EXPECT_EXIT, which does this in a child process and matches its standard error.
TEST(Catalogue, EveryMachineBuildsAndTheDefaultIsThe286At)
{
    std::set<std::string> names;
    for (const CatalogueEntry& e : catalogue()) {
        MachineProfile p = catalogue_profile(e.name);
        EXPECT_EQ(p.name, e.name);
        // insert reports false for a name already in the set, so a duplicate catalogue entry fails
        // here.
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        // Building the machine finds a profile that reads well but cannot be turned into a
        // simulated PC.
        SimFixture f(e.name);
        EXPECT_FALSE(f.pc().a20_enabled()) << e.name;
    }
    MachineProfile d = resolve_profile(default_machine_name);
    EXPECT_EQ(d.cpu, CpuType::i80286);
    EXPECT_TRUE(d.restart.honours_code9 && d.restart.honours_codeA);
    EXPECT_FALSE(d.ps2 || d.rom.vectra_kind || d.ems != ExpandedMemory::none);
    SimulatedPC from_catalogue(d), from_defaults(MachineProfile{});
    // Compares the 64 KB from F0000h to FFFFFh. ASSERT stops at the first difference; EXPECT could
    // report up to 65536 of them.
    for (uint32_t a = 0xF0000; a < 0x100000; ++a)
        ASSERT_EQ(from_catalogue.memory().read(a), from_defaults.memory().read(a)) << "the defaults are at286";
}

TEST(Catalogue, UnknownNameListsTheCatalogue)
{
    try {
        resolve_profile("at287");
        // Reached only when nothing was thrown, so accepting the unknown name is a failure too.
        FAIL();
    } catch (const ProfileError& e) {
        EXPECT_NE(std::string(e.what()).find("'at287'"), std::string::npos);
        // td386 stands for the whole list: it was not asked for, so it can appear only if the
        // message names the known machines.
        EXPECT_NE(std::string(e.what()).find("td386"), std::string::npos);
    }
}

struct BadProfile {
    const char* name;
    const char* toml;
    const char* message;  // part of the error
};

void PrintTo(const BadProfile& c, std::ostream* os) { *os << c.name; }

class ProfileErrors : public ::testing::TestWithParam<BadProfile> {};

TEST_P(ProfileErrors, NameTheSourceAndTheField)
{
    try {
        // The text is passed directly; the second argument is the source name that errors must
        // start with.
        parse_profile(GetParam().toml, "m.toml");
        FAIL() << "accepted";
    } catch (const ProfileError& e) {
        std::string what = e.what();
        // rfind with position 0 can match only at the start, so the source name has to come first
        // in the message.
        EXPECT_EQ(what.rfind("m.toml", 0), 0u) << what;
        EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
    }
}

// Cases that set no cpu rely on the defaults: v86_on_286 fails because the default processor is an
// 80286. In the byte order mark case the leading mark is skipped, so the byte reported is EBh, not
// EFh. Its literal is split before the 7 because \xBF7 would be read as one longer hexadecimal
// escape.
INSTANTIATE_TEST_SUITE_P(
    Fields, ProfileErrors,
    ::testing::Values(BadProfile{"unknown_key", "cpux = \"80286\"", "field 'cpux': unknown field"},
                      BadProfile{"unknown_processor", "cpu = \"80486\"", "field 'cpu': expected one of 8086"},
                      BadProfile{"wrong_type", "mhz = \"fast\"", "field 'mhz': expected an integer"},
                      BadProfile{"out_of_range", "mhz = 0", "field 'mhz': expected a value from 1"},
                      BadProfile{"nested_choice", "[kbc]\na20 = 5", "field 'kbc.a20': expected a text"},
                      BadProfile{"nested_unknown", "[restart]\ncodez = []", "field 'restart.codez'"},
                      BadProfile{"unknown_code", "[restart]\ncodes = [0x0B]", "field 'restart.codes'"},
                      BadProfile{"bad_clock", "clock = \"25:00:00\"", "field 'clock'"},
                      BadProfile{"v86_on_286", "virtual_8086 = true", "field 'virtual_8086'"},
                      BadProfile{"vcpi_without_v86", "cpu = \"80386\"\nexpanded_memory = \"with_vcpi\"",
                                 "field 'expanded_memory'"},
                      BadProfile{"rom_text_not_printable", "[rom]\nid_text = \"a\\u0001b\"", "field 'rom.id_text'"},
                      BadProfile{"table_expected", "kbc = 3", "field 'kbc': expected a table"},
                      BadProfile{"syntax", "name = \"x\"\ncpu = ", "m.toml:2"},
                      BadProfile{"utf8_in_a_table_header", "mhz = 8\n[k\xC3\xA9]", "m.toml:2: not ASCII text"},
                      BadProfile{"utf8_in_a_string", "name = \"\xC3\xA9\"", "m.toml:1: not ASCII text"},
                      BadProfile{"utf8_after_the_byte_order_mark",
                                 "\xEF\xBB\xBF\xEB\xBB\xBF"
                                 "7",
                                 "(byte EBh)"},
                      BadProfile{"stray_byte", "# a comment\n\xFF", "m.toml:2: not ASCII text"},
                      BadProfile{"pulse_cannot_wait_for_pulse", "[kbc]\nafter_pulse = \"kill_keyboard_until_pulse\"",
                                 "field 'kbc.after_pulse'"}),
    [](const ::testing::TestParamInfo<BadProfile>& i) { return std::string(i.param.name); });

TEST(ProfileText, AByteOrderMarkAheadIsSkipped) { EXPECT_EQ(parse_profile("\xEF\xBB\xBFmhz = 12", "m.toml").mhz, 12u); }

TEST(ProfileFile, FieldsAndRelativeRomImage)
{
    // This fixture serves only for its scratch directory; the machine under test is built further
    // down.
    SimFixture scratch("at286");
    std::string image(0x10000, '\0');
    // The image is 64 KB, so offset FFF0h is the reset vector, seen by the processor at FFFF0h.
    image[0xFFF0] = '\xEA';
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the profile is read.
    std::ofstream(scratch.dir() / "rom.bin", std::ios::binary) << image;
    std::ofstream(scratch.dir() / "m.toml") << "name = \"mine\"\ncpu = \"80386\"\nmhz = 40\nclock = \"23:59:30\"\n"
                                               "[a20]\nport92 = true\n[rom]\nimage = \"rom.bin\"\n";
    MachineProfile p = resolve_profile((scratch.dir() / "m.toml").string());
    EXPECT_EQ(p.name, "mine");
    EXPECT_EQ(p.cpu, CpuType::i80386);
    EXPECT_EQ(p.mhz, 40u);
    // The clock is kept in binary-coded decimal: hour 23 is stored as 23h, which is 35 as a plain
    // number.
    EXPECT_EQ(p.clock_hours, 0x23);
    EXPECT_EQ(p.clock_seconds, 0x30);
    EXPECT_TRUE(p.port92);
    // A relative image path is taken from the profile's own directory, not from the directory the
    // test runs in.
    EXPECT_EQ(p.rom.image, (scratch.dir() / "rom.bin").string());
    SimulatedPC pc(p);
    EXPECT_EQ(pc.memory().read(0xFFFF0), 0xEA);

    try {
        load_profile_file((scratch.dir() / "none.toml").string());
        FAIL();
    } catch (const ProfileError& e) {
        EXPECT_NE(std::string(e.what()).find("none.toml"), std::string::npos);
    }
}

// The process machine: a bad PMCONF_MACHINE ends the process with status 4 and
// a message naming the file and the field; a hang prints its notice on
// standard error and ends with status 3.
TEST(ProcessMachine, BadProfileFileEndsWithStatus4NamingFileAndField)
{
    struct Case {
        const char* text;
        // A regular expression searched for in standard error, which is why the parentheses in the
        // second case are escaped.
        const char* message;
    };
    const Case cases[] = {
        {"[kbc]\naccept_us = -1\n", "broken.toml: field 'kbc.accept_us'"},
        // Found only when the machine is built, still named after the profile.
        {"[rom]\nimage = \"missing.bin\"\n", "broken.toml: field 'rom.image' \\(.*missing.bin\\): cannot open"},
    };
    SimFixture scratch("at286");
    std::string path = (scratch.dir() / "broken.toml").string();
    for (const Case& c : cases) {
        std::ofstream(path) << c.text;
        // The environment change stays in the child process, so PMCONF_MACHINE is not left set for
        // later tests.
        EXPECT_EXIT(
            {
                setenv("PMCONF_MACHINE", path.c_str(), 1);
                create_process_machine();
            },
            ::testing::ExitedWithCode(exit_status_bad_profile), c.message)
            << c.text;
    }
}

TEST(ProcessMachine, BadHangSettingIsRefused)
{
    // The machine name is a good one, so the refusal can come only from the second setting, whose
    // name and value the message must repeat.
    EXPECT_EXIT(
        {
            setenv("PMCONF_MACHINE", "at286", 1);
            setenv("PMCONF_HANG_AFTER_CHECKPOINT", "seven", 1);
            create_process_machine();
        },
        ::testing::ExitedWithCode(exit_status_bad_profile), "PMCONF_HANG_AFTER_CHECKPOINT=seven");
}

TEST(ProcessMachine, HangPrintsTheNoticeAndEndsWithStatus3)
{
    // The machine is built without SimFixture, so the hang really ends the process. Port 70h gets
    // 8Fh, CMOS register 0Fh with the non-maskable interrupt off, and port 71h the code 09h. With
    // a zero-limit interrupt table the breakpoint shuts the processor down, and this BIOS does not
    // take code 9.
    EXPECT_EXIT(
        {
            SimulatedPC pc(catalogue_profile("at286-cold"));
            pc.port_out(0x70, 0x8F);
            pc.port_out(0x71, 0x09);
            const uint8_t zero[6] = {};
            pc.processor().load_idtr(zero);
            pc.breakpoint_and_resume(pmconf::Continuation::code9);
        },
        ::testing::ExitedWithCode(exit_status_hang), "code 09h.*Run pmconf again");
}

}  // namespace
}  // namespace simpc::testing
