// The start-up on DOSBox-X's processors: I286EXIT.EXE (tests/exit_check.asm,
// built to run on an 80286) has the handler installed while it runs on the
// 80286 only, and every way out leaves vectors 6 and 22h as they were before
// (VECTORS.COM prints them between the runs); an 8086 is refused with the
// processor that the program needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dosbox_session.h"

namespace {

using dostest::DosboxSession;
using dostest::Emulator;
using dostest::MachineSettings;

MachineSettings dosbox_x(const char* cputype)
{
    MachineSettings settings;
    settings.emulator = Emulator::dosbox_x;
    settings.cputype = cputype;
    return settings;
}

struct WayOut {
    const char* argument;
    const char* keys;
    const char* output_end;  // after the line of the vector and EAX
    int errorlevel;
};

// A normal end, an error end and a Ctrl-C that DOS ends the program for (DOS
// takes a critical-error abort through the same end of a process).
const std::vector<WayOut> ways_out = {
    {"0", "", "", 0},
    {"3", "", "", 3},
    {"c", "\x03", "^C\r\n", 0},
};

struct Runs {
    std::string before;               // VECTORS.COM before the first run
    std::vector<std::string> during;  // I286EXIT.EXE's output, one per way out
    std::vector<int> errorlevels;
    std::vector<std::string> after;  // VECTORS.COM after each
};

Runs run_ways_out(const char* cputype)
{
    DosboxSession dos(dosbox_x(cputype));
    dos.copy_in(dostest::dos_program("I286EXIT.EXE"), "I286EXIT.EXE");
    dos.copy_in(dostest::dos_program("VECTORS.COM"), "VECTORS.COM");
    size_t before = dos.add_command("VECTORS.COM");
    std::vector<size_t> during, after;
    for (const WayOut& way : ways_out) {
        during.push_back(dos.add_command(std::string("I286EXIT.EXE ") + way.argument, way.keys));
        after.push_back(dos.add_command("VECTORS.COM"));
    }
    EXPECT_TRUE(dos.run()) << dos.log();
    Runs runs{dos.result(before).output, {}, {}, {}};
    for (size_t i = 0; i < ways_out.size(); ++i) {
        runs.during.push_back(dos.result(during[i]).output);
        runs.errorlevels.push_back(dos.result(during[i]).errorlevel);
        runs.after.push_back(dos.result(after[i]).output);
    }
    return runs;
}

// "F000:CA60 F000:DAC8\r\n" -> "F000:CA60", vector 6.
std::string vector6(const std::string& vectors) { return vectors.substr(0, 9); }

TEST(I286Startup, HandlerInstalledOnlyOnThe80286AndRemovedOnEveryWayOut)
{
    ASSERT_EQ(dostest::dosbox_x_missing(), "");
    for (const char* cputype : {"286", "386"}) {
        SCOPED_TRACE(cputype);
        Runs runs = run_ways_out(cputype);
        ASSERT_EQ(runs.before.size(), 21u) << runs.before;
        for (size_t i = 0; i < ways_out.size(); ++i) {
            SCOPED_TRACE(std::string("I286EXIT ") + ways_out[i].argument);
            const std::string& out = runs.during[i];
            const std::string prefix = "vector 6 ";
            ASSERT_EQ(out.rfind(prefix, 0), 0u) << out;
            const std::string running = out.substr(prefix.size(), 9);
            // The handler lies in the program's code segment, never where the vector was.
            if (std::string(cputype) == "286")
                EXPECT_NE(running, vector6(runs.before));
            else
                EXPECT_EQ(running, vector6(runs.before));
            EXPECT_EQ(out.substr(prefix.size() + 9), std::string(", EAX 89ABCDEF\r\n") + ways_out[i].output_end);
            EXPECT_EQ(runs.errorlevels[i], ways_out[i].errorlevel);
            EXPECT_EQ(runs.after[i], runs.before);
        }
    }
}

TEST(I286Startup, ProcessorBelowWhatTheProgramNeedsIsNamed)
{
    ASSERT_EQ(dostest::dosbox_x_missing(), "");
    struct Case {
        const char* cputype;
        const char* program;  // I286EXIT.EXE runs on an 80286, HELLO.EXE needs an 80386
        const char* processor;
    };
    for (const Case& c : {Case{"8086", "I286EXIT.EXE", "80286"}, Case{"8086", "HELLO.EXE", "80386"},
                          Case{"286", "HELLO.EXE", "80386"}}) {
        SCOPED_TRACE(std::string(c.program) + " on " + c.cputype);
        DosboxSession dos(dosbox_x(c.cputype));
        dos.copy_in(dostest::dos_program(c.program), c.program);
        dos.copy_in(dostest::dos_program("VECTORS.COM"), "VECTORS.COM");
        size_t before = dos.add_command("VECTORS.COM");
        size_t run = dos.add_command(std::string(c.program) + " 0");
        size_t after = dos.add_command("VECTORS.COM");
        ASSERT_TRUE(dos.run()) << dos.log();
        EXPECT_EQ(dos.result(run).output,
                  std::string("This program needs an ") + c.processor + " or later processor.\r\n");
        EXPECT_EQ(dos.result(run).errorlevel, 1);
        EXPECT_EQ(dos.result(after).output, dos.result(before).output);
    }
}

}  // namespace
