// The DOS-against-Linux comparison of the exercises (see dos_comparison.h).
#include "common/tests/dos_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/dosbox_session.h"
#include "tests/support/pty_session.h"

namespace exercisetest {
namespace {

namespace fs = std::filesystem;

// The bytes of a file; false when it does not exist.
bool read_if_present(const fs::path& path, std::string& bytes)
{
    // A file that exists but cannot be opened also counts as absent here, and bytes then keeps its
    // old content.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// A scratch folder of its own for one Linux run, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        // On failure path_ stays empty, which the caller must check.
        char pattern[] = "/tmp/exercise-linux-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~ScratchFolder()
    {
        // The overload taking an error code reports a failed removal without throwing, since an
        // exception leaving a destructor would end the test program.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One case's DOS run against the same case run now on Linux.
void expect_case_equal(const dostest::DosboxSession& dos, const dostest::CommandResult& dos_run,
                       const std::string& linux_name, const DosCase& c)
{
    ScratchFolder folder;
    // A failed ASSERT returns from this function only, so the loop in the caller still goes on to
    // the next case.
    ASSERT_FALSE(folder.path().empty());
    testsupport::SessionOptions options;
    options.working_directory = folder.path();
    if (!c.seed.empty()) options.env.emplace_back("EXERCISES_SEED", c.seed);
    testsupport::PipeRun linux_run = testsupport::run_with_pipes(testsupport::program_path(linux_name), c.input,
                                                                 options);

    // Only the DOS console output has its line ends converted; the written files below are
    // compared unchanged.
    EXPECT_EQ(lf_line_ends(dos_run.output), linux_run.output);
    EXPECT_EQ(dos_run.errorlevel, linux_run.exit_status);
    for (const std::string& name : c.written_files) {
        std::string on_linux;
        bool linux_has = read_if_present(fs::path(folder.path()) / name, on_linux);
        EXPECT_EQ(dos.has_file(name), linux_has) << name;
        // A file missing on both sides passes the check above and has no bytes to compare.
        if (linux_has && dos.has_file(name)) {
            EXPECT_EQ(dos.read_file(name), on_linux) << name;
        }
    }
}

}  // namespace

std::string lf_line_ends(const std::string& dos_text)
{
    std::string out;
    for (size_t i = 0; i < dos_text.size(); ++i) {
        // Only a CR directly before LF is dropped: CR CR LF becomes CR LF, because the first CR is
        // followed by another CR. The bounds test keeps a CR that ends the text.
        if (dos_text[i] == '\r' && i + 1 < dos_text.size() && dos_text[i + 1] == '\n') continue;
        out += dos_text[i];
    }
    return out;
}

void expect_dos_equals_linux(const std::string& linux_name, const std::string& dos_name,
                             const std::vector<DosCase>& cases)
{
    expect_dos_equals_linux({{linux_name, dos_name, cases}}, dostest::MachineSettings{});
}

void expect_dos_equals_linux(const std::vector<DosProgramCases>& programs, const dostest::MachineSettings& machine)
{
    dostest::DosboxSession dos(machine);
    // runs[p][i] keeps what add_command returned for case i of program p, the key to its result
    // once the machine has run.
    std::vector<std::vector<size_t>> runs;
    for (const DosProgramCases& program : programs) {
        dos.copy_in(dostest::dos_program(program.dos_name), program.dos_name);
        runs.emplace_back();
        for (const DosCase& c : program.cases) {
            // Set before each command because a DOS variable lasts through the batch. With an
            // empty seed the line removes the variable, so the previous case's seed does not carry
            // over.
            dos.add_batch_line("set EXERCISES_SEED=" + c.seed);
            runs.back().push_back(dos.add_command(program.dos_name, c.input));
        }
    }
    ASSERT_TRUE(dos.run()) << dos.log();

    for (size_t p = 0; p < programs.size(); ++p) {
        const DosProgramCases& program = programs[p];
        for (size_t i = 0; i < program.cases.size(); ++i) {
            const DosCase& c = program.cases[i];
            SCOPED_TRACE(program.dos_name + ", case " + c.name);
            expect_case_equal(dos, dos.result(runs[p][i]), program.linux_name, c);
        }
    }
}

std::vector<DosCase> cases_named(const std::vector<DosCase>& all, const std::vector<std::string>& names)
{
    std::vector<DosCase> picked;
    for (const std::string& name : names) {
        auto found = std::find_if(all.begin(), all.end(), [&](const DosCase& c) { return c.name == name; });
        if (found == all.end()) {
            // This failure does not stop the function: the remaining names are still looked up,
            // and the returned table is shorter.
            ADD_FAILURE() << "no case named " << name;
        } else {
            picked.push_back(*found);
        }
    }
    return picked;
}

dostest::MachineSettings dosbox_x_80286()
{
    dostest::MachineSettings machine;
    machine.emulator = dostest::Emulator::dosbox_x;
    machine.cputype = "286";
    return machine;
}

}  // namespace exercisetest
