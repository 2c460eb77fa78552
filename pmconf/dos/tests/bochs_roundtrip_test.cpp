// The switch engine and the DOS machine binding on a real BIOS: the boot image
// ROUNDTRIP.IMG (boot/) runs in Bochs, headless, and reports each round trip on
// port E9h. Code A comes back through the BIOS restart after a processor
// shutdown, the 386 switch without one; resets by the keyboard controller with
// codes 0Ah and 05h, and the code-9 switch, show what this BIOS does with them.
// Skipped only when Bochs cannot start.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/dosbox_session.h"

namespace {

namespace fs = std::filesystem;

const char bochs_binary[] = "/usr/bin/bochs-bin";
const char bochs_bios[] = "/usr/share/bochs/BIOS-bochs-latest";
const char vga_bios[] = "/usr/share/vgabios/vgabios.bin";
constexpr std::uintmax_t floppy_bytes = 1474560;
constexpr int code_a_trips = 6;  // as boot/roundtrip.cpp makes them
constexpr int trips_386 = 6;

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct BochsRun {
    bool started = false;             // the BIOS ran: Bochs could start the machine
    std::string why_not;              // Bochs's own words when it could not
    std::vector<std::string> report;  // the lines of the image, from port E9h
    std::string output;               // everything Bochs wrote
    std::string log;
};

// The lines of the image among the debugger's: its prompts ("<bochs:N> ") may
// stand in front of them, and its own lines start otherwise.
std::vector<std::string> report_lines(const std::string& output)
{
    const std::vector<std::string> ours = {"round trips", "code A trip", "386 trip", "8042 reset", "code 9:", "done"};
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        while (line.rfind("<bochs:", 0) == 0 && line.find("> ") != std::string::npos)
            line.erase(0, line.find("> ") + 2);
        for (const std::string& start : ours) {
            if (line.rfind(start, 0) == 0) {
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

BochsRun run_bochs()
{
    BochsRun run;
    if (access(bochs_binary, X_OK) != 0 || access(bochs_bios, R_OK) != 0 || access(vga_bios, R_OK) != 0) {
        run.why_not = "Bochs, its BIOS or its VGA BIOS is not installed (scripts/setup.sh)";
        return run;
    }
    std::string pattern = (fs::temp_directory_path() / "bochs-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        run.why_not = "no scratch folder";
        return run;
    }
    const fs::path folder = pattern;
    fs::copy_file(dostest::dos_program("ROUNDTRIP.IMG"), folder / "roundtrip.img");
    fs::resize_file(folder / "roundtrip.img", floppy_bytes);
    std::ofstream(folder / "bochsrc")
        << "megs: 16\n"
        << "romimage: file=" << bochs_bios << "\n"
        << "vgaromimage: file=" << vga_bios << "\n"
        << "floppya: 1_44=roundtrip.img, status=inserted\nboot: floppy\n"
        // The terminal display draws into a pseudo-terminal of its own.
        << "display_library: term\n"
        << "port_e9_hack: enabled=1\nspeaker: enabled=0\n"
        << "cpu: reset_on_triple_fault=1\n"
        << "log: bochs.log\npanic: action=fatal\nerror: action=report\ninfo: action=report\n"
        << "debug: action=ignore\n";
    // The debugger stops at the start and after each reset; each "c" goes on.
    // A hung guest is ended by timeout (-k: SIGKILL after SIGTERM).
    std::string command = "cd '" + folder.string() + "' && yes c | head -n 100 | TERM=xterm timeout -k 5 30 " +
                          bochs_binary + " -q -f bochsrc >bochs.out 2>&1";
    std::system(command.c_str());
    run.output = slurp(folder / "bochs.out");
    run.log = slurp(folder / "bochs.log");
    run.started = run.log.find("[BIOS  ]") != std::string::npos;
    if (!run.started) {
        size_t at = run.output.find("Bochs is exiting with the following message:");
        run.why_not = at == std::string::npos ? "Bochs gave no reason" : run.output.substr(at);
    }
    run.report = report_lines(run.output);
    std::error_code ignored;
    if (std::getenv("KEEP_DOSBOX_SCRATCH") == nullptr) fs::remove_all(folder, ignored);
    return run;
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(BochsRoundTrips, CodeAAnd386ComeBackAsPromisedAndCode9StopsThisBios)
{
    BochsRun run = run_bochs();
    if (!run.started) GTEST_SKIP() << "Bochs cannot start: " << run.why_not;

    std::vector<std::string> expected = {"round trips on this BIOS"};
    for (int i = 1; i <= code_a_trips; ++i) expected.push_back("code A trip " + std::to_string(i) + ": ok");
    for (int i = 1; i <= trips_386; ++i) expected.push_back("386 trip " + std::to_string(i) + ": ok");
    // What this BIOS does after a reset by the keyboard controller: code 0Ah
    // jumps back with the masks as they were, code 05h sets the 8259s up again
    // (its own masks B8h and 8Fh) before the jump; the reset turns A20 on.
    expected.push_back("8042 reset code 0A trip 1: ok, masks AB/B8, A20 on");
    expected.push_back("8042 reset code 05 trip 1: ok, masks B8/8F, A20 on");
    expected.push_back("code 9: switching");
    EXPECT_EQ(run.report, expected) << run.output;

    // Each code-A trip was a processor shutdown that Bochs turned into a reset,
    // with shutdown code 0Ah; the code-9 switch reached the BIOS with 09h, which
    // it does not implement: it stops there, and the image never reports back.
    EXPECT_EQ(count_of(run.log, "shutdown status is 0ah, resetting"), static_cast<size_t>(code_a_trips)) << run.log;
    EXPECT_EQ(count_of(run.log, "shutdown status is 09h, resetting"), 1u) << run.log;
    EXPECT_NE(run.output.find("Unimplemented shutdown status: 09"), std::string::npos) << run.output;
}

}  // namespace
