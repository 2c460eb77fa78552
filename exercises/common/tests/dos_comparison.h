// The exercises' DOS builds against their Linux builds: each case runs in DOSBox
// (standard input redirected from a file) and on Linux (on a pipe, with
// EXERCISES_RAW_CP852=1), with the same EXERCISES_SEED, and the output bytes (DOS's
// CR LF read as LF), the exit status and the files named by the case must be equal.
// The DOS side runs on Debian's DOSBox (an 80386) or on a machine named by the
// test, such as DOSBox-X's 80286.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/dosbox_session.h"

namespace exercisetest {

struct DosCase {
    DosCase(std::string case_name, std::string keys, std::string seed_value = "", std::vector<std::string> files = {})
        : name(std::move(case_name)), input(std::move(keys)), seed(std::move(seed_value)),
          written_files(std::move(files))
    {}
    std::string name;   // for the failure messages
    std::string input;  // standard input, byte for byte
    std::string seed;   // EXERCISES_SEED; empty: not set
    // Files the program writes (names as both systems spell them: upper case
    // 8.3); each is compared byte for byte, and must exist on both or neither.
    std::vector<std::string> written_files;
};

// DOS output as Linux prints it: each CR LF read as LF (a lone CR stays).
std::string lf_line_ends(const std::string& dos_text);

// One program's cases. linux_name is the program in bin/, dos_name the one in
// bin/dos/.
struct DosProgramCases {
    std::string linux_name;
    std::string dos_name;
    std::vector<DosCase> cases;
};

// Runs every case of one program in one DOSBox start and on Linux, and expects
// them equal.
void expect_dos_equals_linux(const std::string& linux_name, const std::string& dos_name,
                             const std::vector<DosCase>& cases);

// The same for several programs, all of them in one start of the given machine
// (DOSBox-X starts slowly).
void expect_dos_equals_linux(const std::vector<DosProgramCases>& programs, const dostest::MachineSettings& machine);

// The cases of `all` with the given names, in that order (a failure names one
// that is missing): a shorter table for a slower machine.
std::vector<DosCase> cases_named(const std::vector<DosCase>& all, const std::vector<std::string>& names);

// DOSBox-X's 80286 (with its 80287), for the programs built to run there.
dostest::MachineSettings dosbox_x_80286();

// In a test body: fails (never skips) when DOSBox-X cannot run here.
#define REQUIRE_DOSBOX_X() ASSERT_EQ(dostest::dosbox_x_missing(), "")

}  // namespace exercisetest
