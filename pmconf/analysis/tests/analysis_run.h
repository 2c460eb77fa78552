// The simulated PC of one analysis test: the one test machine
// (pmconf/simpc/tests/sim_fixture.h), answering pmconf::machine() while it
// lives, with the analysis's process-wide settings back at their start.
#pragma once

#include <functional>
#include <string>

#include "sim_fixture.h"

namespace pmconf_test {

using simpc::testing::RunEnded;

// The machine's default profile: the 80286 AT.
simpc::MachineProfile at286();

class SimRun : public simpc::testing::SimFixture {
public:
    explicit SimRun(const simpc::MachineProfile& profile, const std::string& keys = std::string(64, ' '),
                    uint16_t hang_after_checkpoint = 0, const std::string& directory = "");
    ~SimRun() override;

    // Every record written that the checkpoint reader would refuse is reported
    // (the tests fail on it: written_records.cpp); off for a test that writes a
    // state of its own making.
    bool check_written_records = true;
    static std::function<void(const std::string&)> report_unreadable_record;

    // The analysis's own start: the analysis stack, descriptor tables, fresh state.
    void prepare_analysis();

protected:
    std::string on_file_call(const simpc::DosFileEvent& e) override;
};

}  // namespace pmconf_test
