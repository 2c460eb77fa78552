// Runs DOS programs headless in DOSBox or DOSBox-X: a scratch folder becomes
// drive C:, a generated batch file runs each command with its keys and output
// redirected to files and records its errorlevel, and the emulator ends after
// the last command.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace dostest {

// Path of dosbox when it is installed, else empty.
std::string dosbox_path();
// In a test body: skips the test, with the reason, when dosbox is missing.
#define REQUIRE_DOSBOX()                                                                                               \
    if (dostest::dosbox_path().empty()) GTEST_SKIP() << "dosbox is not installed (scripts/setup.sh)"
// Why DOSBox-X cannot run here (Node.js or the npm package that scripts/setup.sh
// installs is missing), or empty. Its tests fail on it rather than skip.
std::string dosbox_x_missing();
// Full path of a DOS program of this build (PMCONF.EXE and the test helpers).
std::string dos_program(const std::string& name);

enum class Emulator : uint8_t {
    dosbox,    // Debian's DOSBox 0.74: an 80386 at least, no processor reset
    dosbox_x,  // DOSBox-X in Node.js: also an 80286, and a BIOS that resumes after a reset
};

struct MachineSettings {
    Emulator emulator = Emulator::dosbox;
    bool xms = true;
    bool ems = false;
    std::string cputype = "386";  // DOSBox's [cpu] cputype
    // [cpu] cycles; empty: "max" for DOSBox, a fixed count for DOSBox-X (whose
    // "max" follows the host's load, where a timing needs one pace throughout).
    std::string cycles;
    // DOSBox-X's [cpu] fpu: false leaves the PC without a coprocessor (DOSBox
    // always has one).
    bool fpu = true;
    // Run DOSBox as the unprivileged user 65534 when the tests run as root, so
    // that a host file without write permission is read-only to DOS, as a file
    // with the read-only attribute is (root's DOSBox writes it). Files of the
    // folder that have their owner's write bit become writable for that user.
    bool unprivileged = false;
};

struct CommandResult {
    std::string output;   // standard output, as the program wrote it
    int errorlevel = -1;  // 0 to 254 as recorded by "if errorlevel"; -1 when never recorded
};

class DosboxSession {
public:
    explicit DosboxSession(MachineSettings settings = {});
    ~DosboxSession();  // removes the scratch folder
    DosboxSession(const DosboxSession&) = delete;
    DosboxSession& operator=(const DosboxSession&) = delete;

    // Copies a host file, or writes bytes, into the scratch folder (C:\).
    void copy_in(const std::string& host_path, const std::string& dos_name);
    void write_file(const std::string& dos_name, const std::string& bytes);
    // Queues "command <keys >out"; keys are the bytes of its standard input.
    // Returns the index of its result.
    size_t add_command(const std::string& command_line, const std::string& keys = "");
    // Queues a line of the batch file as it stands (no redirection, no result).
    void add_batch_line(const std::string& line);

    // Runs the queue in one DOSBox start (DOSBox-X starts again, up to five
    // times with growing pauses, only when it failed inside itself); false unless the emulator ended
    // by itself with status 0. It is killed when it has spent `limit` of
    // processor time (a hung guest: the emulator runs it flat out), or when it
    // spends almost none for a minute (a hung emulator); no bound is wall-clock
    // time, which a busy host stretches. log() tells each start's outcome.
    bool run(std::chrono::seconds limit = std::chrono::seconds(60));

    const CommandResult& result(size_t index) const { return results_.at(index); }
    bool has_file(const std::string& dos_name) const;
    std::string read_file(const std::string& dos_name) const;
    const std::string& folder() const { return folder_; }
    const std::string& log() const { return log_; }

private:
    MachineSettings settings_;
    std::string folder_;
    std::string drive_;  // folder_/c
    std::vector<std::string> batch_;
    std::vector<CommandResult> results_;
    std::string log_;
};

}  // namespace dostest
