// The simulated PC of one analysis test: the one test machine
// (pmconf/simpc/tests/sim_fixture.h) with the analysis's settings, the run's
// BIOS checksum and the run as the phases take it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "analysis/analysis.h"
#include "analysis/probes.h"
#include "analysis/run_context.h"
#include "simpc/tests/sim_fixture.h"

namespace pmconf_test {

using simpc::testing::RunEnded;

// The machine's default profile: the 80286 AT.
simpc::MachineProfile at286();

class SimRun : public simpc::testing::SimFixture {
public:
    explicit SimRun(const simpc::MachineProfile& profile, const std::string& keys = std::string(64, ' '),
                    uint16_t hang_after_checkpoint = 0, const std::string& directory = "");
    ~SimRun() override;

    // The analysis on this machine: its settings (all off at the start), the
    // run's BIOS checksum, the run as the phases take it, and its record.
    pmconf::AnalysisSettings settings{};
    pmconf::BiosChecksum checksum;
    pmconf::AnalysisRun& analysis() { return *analysis_; }
    pmconf::AnalysisState& state() { return analysis_->state(); }
    uint32_t bios_checksum() { return analysis_->bios_checksum(); }
    // analyze_machine on this machine with these settings.
    pmconf::AnalysisResult analyze(const pmconf::MachineEntry& entry, const pmconf::MachineEntry* table = nullptr,
                                   int16_t count = 0);

    // Every record written that the checkpoint reader would refuse is reported
    // (the tests fail on it: written_records.cpp); off for a test that writes a
    // state of its own making.
    bool check_written_records = true;
    static std::function<void(const std::string&)> report_unreadable_record;

    // The analysis's own start: the analysis stack, descriptor tables, fresh state.
    void prepare_analysis();

protected:
    std::string on_file_call(const simpc::DosFileEvent& e) override;

private:
    std::unique_ptr<pmconf::AnalysisRun> analysis_;
    pmconf::ProcessorKind processor_;  // the profile's, which the records are read on
};

}  // namespace pmconf_test
