// The simulated PC of one test: a profile (a catalogue machine with the test's
// changes, or a whole profile), keys from a string, the console and the hang
// notices captured, a scratch folder as DOS's current directory (or a given
// one, for a rerun after a hang), and an end of the run (exit, hang, break)
// that throws instead of ending the test process. The analysis's tests build
// on it (pmconf/analysis/tests/analysis_run.h).
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "simpc/catalogue.h"
#include "simpc/profile.h"
#include "simpc/simulated_pc.h"

namespace simpc::testing {

// Thrown by on_end: the status the process would have ended with.
struct RunEnded {
    int status;
};

class SimFixture {
public:
    explicit SimFixture(const std::string& machine = "at286", const std::function<void(MachineProfile&)>& change = {},
                        const std::string& keys = "", uint16_t hang_after_checkpoint = 0);
    // A scratch folder of its own unless `directory` is given.
    SimFixture(const MachineProfile& profile, const std::string& keys, uint16_t hang_after_checkpoint = 0,
               const std::string& directory = "");
    virtual ~SimFixture();
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;

    SimulatedPC& pc() { return *pc_; }
    // Sees the machine's file calls (set by hang_after_checkpoint, or by the test).
    DosFileObserver file_observer;
    std::string console();  // everything printed so far
    std::string notices();  // the hang notices so far
    const std::filesystem::path& dir() const { return directory_; }
    std::string file(const std::string& name) const;  // "" when missing
    void put_file(const std::string& name, const std::string& bytes) const;

    // Runs `step` and returns the status the run ended with, or -1 when it did not end.
    int ends_with(const std::function<void()>& step);

    // Puts the processor into protected mode the way a kernel does: a global
    // descriptor table in the data segment (the selectors below), then the
    // machine status word, a far jump and the segment loads.
    void enter_protected_mode();
    static constexpr uint16_t sel_code = 0x20, sel_stack = 0x18, sel_data = 0x30, sel_low = 0x38, sel_rom = 0x40,
                              sel_touchdown = 0x48, sel_readonly = 0x50;
    static constexpr uint16_t gdt_offset = 0x1000, idt_offset = 0x1100;
    void load_zero_idt();

protected:
    // Every file call of the machine; what it returns, if anything, hangs the machine.
    virtual std::string on_file_call(const DosFileEvent& e) { return file_observer ? file_observer(e) : std::string(); }

private:
    std::filesystem::path directory_;
    bool own_directory_;
    FILE* console_ = nullptr;
    FILE* notices_ = nullptr;
    FILE* keys_ = nullptr;
    std::unique_ptr<SimulatedPC> pc_;
};

MachineProfile catalogue_profile(const std::string& name);
// A catalogue machine's name as a test name: "at286-ticks" gives "at286_ticks".
std::string test_name(std::string machine);

}  // namespace simpc::testing
