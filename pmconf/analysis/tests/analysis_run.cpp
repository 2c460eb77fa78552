// The analysis test's machine.
#include "analysis/tests/analysis_run.h"

#include <cstring>

#include "analysis/checkpoint_check.h"
#include "analysis/checkpoint_file.h"
#include "analysis/state.h"
#include "analysis/switch_engine.h"

namespace pmconf_test {

// Runs the analysis, or one step of it, on a simulated PC and puts the checkpoint records it
// writes through the reader's own check. A test either calls analyze for the whole run or
// prepare_analysis and then a single step. The report hook is static, so one handler serves all
// runs; while it is empty, a refused record goes unreported.
std::function<void(const std::string&)> SimRun::report_unreadable_record;

simpc::MachineProfile at286() { return simpc::MachineProfile{}; }

// settings and checksum are declared before analysis_, so they exist when AnalysisRun is built
// from them. A profile that is neither 8086 nor 80286 counts as an 80386.
SimRun::SimRun(const simpc::MachineProfile& profile, const std::string& keys, uint16_t hang_after_checkpoint,
               const std::string& directory)
    : SimFixture(profile, keys, hang_after_checkpoint, directory),
      analysis_(std::make_unique<pmconf::AnalysisRun>(pc().services(), settings, checksum)),
      processor_(profile.cpu == simpc::CpuType::i8086    ? pmconf::ProcessorKind::cpu8086
                 : profile.cpu == simpc::CpuType::i80286 ? pmconf::ProcessorKind::cpu80286
                                                         : pmconf::ProcessorKind::cpu80386)
{}

SimRun::~SimRun() = default;

pmconf::AnalysisResult SimRun::analyze(const pmconf::MachineEntry& entry, const pmconf::MachineEntry* table,
                                       int16_t count)
{
    pmconf::AnalysisRequest request{pc().services(), settings, &checksum, entry, table, count};
    return pmconf::analyze_machine(request);
}

std::string SimRun::on_file_call(const simpc::DosFileEvent& e)
{
    // Every record the analysis writes must be one its reader takes.
    if (check_written_records && e.call == simpc::DosFileEvent::Call::write &&
        e.name == pmconf::checkpoint_new_file_name && e.count == sizeof(pmconf::AnalysisState)) {
        pmconf::AnalysisState written;
        std::memcpy(&written, e.data, sizeof written);
        pmconf::RecordCheck check = pmconf::check_record(written, processor_);
        // A refused record is reported but not held back: the file call goes on to the fixture
        // either way.
        if (check != pmconf::RecordCheck::readable && report_unreadable_record)
            report_unreadable_record("checkpoint " + std::to_string(written.checkpoint_count) + " breaks rule " +
                                     std::to_string(static_cast<int>(check)));
    }
    return SimFixture::on_file_call(e);
}

void SimRun::prepare_analysis()
{
    pc().processor().load_segment(pmconf::SegmentRegister::ss, pc().processor().program_segments().stack);
    pc().processor().set_stack_pointer(pmconf::analysis_stack_top);
    // This resets the whole record, so a test sets its own fields after prepare_analysis, not
    // before.
    pmconf::fresh_state(state());
    pmconf::build_descriptor_tables(*analysis_);
}

}  // namespace pmconf_test
