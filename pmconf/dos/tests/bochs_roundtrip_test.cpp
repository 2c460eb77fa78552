// The switch engine and the DOS machine binding on a real BIOS: the boot image
// ROUNDTRIP.IMG (boot/) runs in Bochs, headless, and reports each round trip on
// port E9h. Code A comes back through the BIOS restart after a processor
// shutdown, the 386 switch without one; resets of our own with codes 0Ah and
// 05h, and the code-9 switch, show what this BIOS does with them. Skipped only
// when Bochs is not installed; a Bochs that cannot start the machine (its
// configuration refused, say) fails the test.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/dosbox_session.h"

namespace {

namespace fs = std::filesystem;

const char bochs_binary[] = "/usr/bin/bochs-bin";
const char bochs_bios[] = "/usr/share/bochs/BIOS-bochs-latest";
const char vga_bios[] = "/usr/share/vgabios/vgabios.bin";
constexpr std::uintmax_t floppy_bytes = 1474560;
constexpr int code_a_trips = 6;  // as boot/round_trips.cpp makes them
constexpr int trips_386 = 6;

// What the test keeps of a file that may grow large when a trip goes wrong (a
// guest in a loop fills the log at some GB a minute): the lines that hold one of
// the given parts, counted, and the last lines, for the failure message.
struct Digest {
    std::vector<std::string> matching;  // the first lines that passed `keep`
    std::map<std::string, size_t> counts;
    std::deque<std::string> tail;
    std::string last_lines() const
    {
        std::string text;
        for (const std::string& line : tail) text += line + "\n";
        return text;
    }
};

constexpr size_t tail_lines = 40;
// Far more report lines than the image writes; a guest in a loop writes more.
constexpr size_t max_matching = 200;

template <typename Keep> Digest digest(const fs::path& p, const std::vector<std::string>& counted, Keep keep)
{
    Digest d;
    std::ifstream in(p, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        for (const std::string& part : counted) {
            if (line.find(part) != std::string::npos) ++d.counts[part];
        }
        if (keep(line) && d.matching.size() < max_matching) d.matching.push_back(line);
        d.tail.push_back(line);
        if (d.tail.size() > tail_lines) d.tail.pop_front();
    }
    return d;
}

struct BochsRun {
    bool installed = false;
    bool started = false;             // the BIOS ran: Bochs could start the machine
    std::string why_not;              // Bochs's own words when it could not
    std::vector<std::string> report;  // the lines of the image, from port E9h
    Digest output;                    // what Bochs wrote
    Digest log;
};

// A line of the image among the debugger's: its prompts ("<bochs:N> ") may
// stand in front of it (they are taken off), and its own lines start otherwise.
bool report_line(std::string& line)
{
    static const std::vector<std::string> ours = {"round trips",   "code A trip",   "386 trip",
                                                  "direct code A", "shutdown code", "8042 reset",
                                                  "port 92h",      "code 9",        "done"};
    while (line.rfind("<bochs:", 0) == 0 && line.find("> ") != std::string::npos) line.erase(0, line.find("> ") + 2);
    for (const std::string& start : ours) {
        if (line.rfind(start, 0) == 0) return true;
    }
    return false;
}

const std::vector<std::string> log_counted = {"[BIOS  ]", "shutdown status is 0ah, resetting",
                                              "shutdown status is 05h, resetting", "shutdown status is 09h, resetting"};

std::string bochsrc()
{
    std::string text = std::string("megs: 16\n") + "romimage: file=" + bochs_bios + "\n" +
                       "vgaromimage: file=" + vga_bios + "\n" +
                       "floppya: 1_44=roundtrip.img, status=inserted\nboot: floppy\n"
                       // The terminal display draws into a pseudo-terminal of its own.
                       "display_library: term\n"
                       "port_e9_hack: enabled=1\nspeaker: enabled=0\n"
                       "cpu: reset_on_triple_fault=1\n"
                       "log: bochs.log\npanic: action=fatal\nerror: action=report\ninfo: action=report\n"
                       "debug: action=ignore\n";
    return text;
}

BochsRun run_bochs()
{
    BochsRun run;
    if (access(bochs_binary, X_OK) != 0 || access(bochs_bios, R_OK) != 0 || access(vga_bios, R_OK) != 0) {
        run.why_not = "Bochs, its BIOS or its VGA BIOS is not installed (scripts/setup.sh)";
        return run;
    }
    run.installed = true;
    std::string pattern = (fs::temp_directory_path() / "bochs-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        run.why_not = "no scratch folder";
        return run;
    }
    const fs::path folder = pattern;
    fs::copy_file(dostest::dos_program("ROUNDTRIP.IMG"), folder / "roundtrip.img");
    fs::resize_file(folder / "roundtrip.img", floppy_bytes);
    std::ofstream(folder / "bochsrc") << bochsrc();
    // The debugger stops at the start and after each reset; each "c" goes on.
    // A hung guest is ended by timeout (-k: SIGKILL after SIGTERM).
    std::string command = "cd '" + folder.string() + "' && yes c | head -n 100 | TERM=xterm timeout -k 5 30 " +
                          bochs_binary + " -q -f bochsrc >bochs.out 2>&1";
    std::system(command.c_str());
    run.output = digest(folder / "bochs.out", {"Unimplemented shutdown status: 09"}, report_line);
    run.log = digest(folder / "bochs.log", log_counted, [](std::string&) { return false; });
    run.started = run.log.counts["[BIOS  ]"] > 0;
    if (!run.started) {
        run.why_not = "Bochs did not start the machine; its last words:\n" + run.output.last_lines();
    }
    run.report = run.output.matching;
    std::error_code ignored;
    if (std::getenv("KEEP_DOSBOX_SCRATCH") == nullptr) fs::remove_all(folder, ignored);
    return run;
}

TEST(BochsRoundTrips, CodeAAnd386ComeBackAsPromisedAndCode9StopsThisBios)
{
    BochsRun run = run_bochs();
    if (!run.installed) GTEST_SKIP() << run.why_not;
    ASSERT_TRUE(run.started) << run.why_not;

    std::vector<std::string> expected = {"round trips on this BIOS"};
    // This BIOS clears the shutdown byte in every restart that comes back.
    for (int i = 1; i <= code_a_trips; ++i) expected.push_back("code A trip " + std::to_string(i) + ": ok, CMOS 0F 00");
    for (int i = 1; i <= trips_386; ++i) expected.push_back("386 trip " + std::to_string(i) + ": ok, CMOS 0F 00");
    // Code 0Ah jumps back with the masks as they were, code 05h sets the 8259s
    // up again (its own masks B8h and 8Fh) before the jump; every reset turns
    // A20 on, the processor's shutdown as well as the 8042's and port 92h's.
    expected.push_back("direct code A trip 1: ok, masks AB/B8, A20 on, CMOS 0F 00");
    for (const char* how : {"shutdown", "8042 reset", "port 92h reset"}) {
        expected.push_back(std::string(how) + " code 0A trip 1: ok, masks AB/B8, A20 on, CMOS 0F 00");
        expected.push_back(std::string(how) + " code 05 trip 1: ok, masks B8/8F, A20 on, CMOS 0F 00");
    }
    expected.push_back("code 9: switching");
    EXPECT_EQ(run.report, expected) << run.output.last_lines();

    // Each code-A trip was a processor shutdown that Bochs turned into a reset,
    // with shutdown code 0Ah (6 of the engine, the direct one, our own), and one
    // with 05h; the code-9 switch reached the BIOS with 09h, which it does not
    // implement: it stops there, and the image never reports back.
    EXPECT_EQ(run.log.counts["shutdown status is 0ah, resetting"], static_cast<size_t>(code_a_trips + 2))
        << run.log.last_lines();
    EXPECT_EQ(run.log.counts["shutdown status is 05h, resetting"], 1u) << run.log.last_lines();
    EXPECT_EQ(run.log.counts["shutdown status is 09h, resetting"], 1u) << run.log.last_lines();
    EXPECT_EQ(run.output.counts["Unimplemented shutdown status: 09"], 1u) << run.output.last_lines();
}

}  // namespace
