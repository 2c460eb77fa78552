// A simulated PC for one test: its profile, scripted keys from a file, the
// console captured, a scratch directory as DOS's current directory, and the end
// of the simulated process turned into a value the test can look at.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "simulated_pc.h"

namespace pmconf_test {

// Thrown when the simulated process would end (DOS exit, hang, break).
struct SimEnded {
    int status;
};

// The machine's default profile: the 80286 AT.
simpc::MachineProfile at286();

class SimRun {
public:
    // A fresh scratch directory unless `directory` is given (a rerun after a hang).
    explicit SimRun(const simpc::MachineProfile& profile, const std::string& keys = std::string(64, ' '),
                    uint16_t hang_after_checkpoint = 0, const std::string& directory = "");
    ~SimRun();
    SimRun(const SimRun&) = delete;
    SimRun& operator=(const SimRun&) = delete;

    simpc::SimulatedPC& pc() { return *pc_; }
    // Sees the machine's file calls (set by hang_after_checkpoint, or by the test).
    simpc::DosFileObserver file_observer;
    // Every record written that the checkpoint reader would refuse is reported
    // (the tests fail on it: written_records.cpp); off for a test that writes a
    // state of its own making.
    bool check_written_records = true;
    static std::function<void(const std::string&)> report_unreadable_record;
    const std::string& directory() const { return directory_; }
    std::string output();               // the console so far
    std::string file(const std::string& name) const;  // "" when missing
    void put_file(const std::string& name, const std::string& bytes) const;

    // Runs a step; the status with which the simulated process ended, or -1 when
    // the step returned.
    template <class F>
    int run(F step)
    {
        try {
            step();
        } catch (const SimEnded& e) {
            return e.status;
        }
        return -1;
    }

    // The analysis's own start: the analysis stack, descriptor tables, fresh state.
    void prepare_analysis();

private:
    std::string directory_;
    bool own_directory_;
    std::FILE* console_ = nullptr;
    std::FILE* keys_ = nullptr;
    std::unique_ptr<simpc::SimulatedPC> pc_;
};

}  // namespace pmconf_test
