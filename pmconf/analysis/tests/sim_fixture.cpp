// The simulated PC of one test.
#include "sim_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "analysis.h"
#include "checkpoint_check.h"
#include "checkpoint_file.h"
#include "checkpoint_hang.h"
#include "probes.h"
#include "state.h"
#include "switch_engine.h"

namespace pmconf_test {

// Builds a simulated PC around a directory and two temporary streams, makes it the current
// machine, and takes it down again in the destructor. Scripted keys go in through one stream,
// console text comes back through output(), and the machine's DOS files are ordinary files in the
// directory. The observer installed by the constructor sees the machine's file calls and checks
// each full-size checkpoint record on the way. The current machine and the pmconf settings are
// global, so two SimRuns alive at once would disturb each other.
std::function<void(const std::string&)> SimRun::report_unreadable_record;

simpc::MachineProfile at286()
{
    return simpc::MachineProfile{};
}

SimRun::SimRun(const simpc::MachineProfile& profile, const std::string& keys, uint16_t hang_after_checkpoint,
               const std::string& directory)
    : directory_(directory), own_directory_(directory.empty())
{
    if (own_directory_) {
        char tmpl[] = "/tmp/analysis-test.XXXXXX";
        directory_ = mkdtemp(tmpl);
    }
    console_ = std::tmpfile();
    keys_ = std::tmpfile();
    std::fwrite(keys.data(), 1, keys.size(), keys_);
    // The machine reads the keys through the bare descriptor, so the bytes must have left the
    // stream's buffer and the offset must be back at 0. Otherwise it would start at the end of the
    // file and find no key.
    std::fflush(keys_);
    std::rewind(keys_);

    simpc::MachineOptions options;
    options.console = console_;
    options.key_input = fileno(keys_);
    options.directory = directory_;
    if (hang_after_checkpoint != 0) file_observer = simpc::hang_after_checkpoint(hang_after_checkpoint, directory_);
    // The observer is looked up at each call, so a test may set file_observer after construction.
    // The captured pointer stays good because a SimRun cannot be copied.
    options.file_observer = [this](const simpc::DosFileEvent& e) {
        // Every record the analysis writes must be one its reader takes.
        if (check_written_records && e.call == simpc::DosFileEvent::Call::write &&
            e.name == pmconf::checkpoint_new_file_name && e.count == sizeof(pmconf::AnalysisState)) {
            pmconf::AnalysisState written;
            std::memcpy(&written, e.data, sizeof written);
            pmconf::RecordCheck check = pmconf::check_record(written);
            if (check != pmconf::RecordCheck::readable && report_unreadable_record)
                report_unreadable_record("checkpoint " + std::to_string(written.checkpoint_count) +
                                         " breaks rule " + std::to_string(static_cast<int>(check)));
        }
        return file_observer ? file_observer(e) : std::string();
    };
    // The exception unwinds from inside the machine to run(), which turns it into a status, so the
    // test program itself goes on.
    options.on_end = [](int status) { throw SimEnded{status}; };
    pc_ = std::make_unique<simpc::SimulatedPC>(profile, options);
    simpc::use_machine(pc_.get());
    pmconf::forget_bios_checksum();
    // These globals outlive a test, so each run starts them afresh.
    pmconf::verbose = 0;
    pmconf::report_time = 0;
    pmconf::db_name = nullptr;
}

SimRun::~SimRun()
{
    // The machine is withdrawn from global use before it is destroyed, and its streams are closed
    // only once it is gone.
    simpc::use_machine(nullptr);
    pc_.reset();
    std::fclose(console_);
    std::fclose(keys_);
    if (own_directory_) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

std::string SimRun::output()
{
    std::fflush(console_);
    std::rewind(console_);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, console_)) > 0)
        text.append(buffer, n);
    // The position goes back to the end so that later console output is appended and a later call
    // returns the whole text again.
    std::fseek(console_, 0, SEEK_END);
    return text;
}

std::string SimRun::file(const std::string& name) const
{
    std::ifstream in(directory_ + "/" + name, std::ios::binary);
    if (!in)
        return "";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void SimRun::put_file(const std::string& name, const std::string& bytes) const
{
    std::ofstream(directory_ + "/" + name, std::ios::binary) << bytes;
}

void SimRun::prepare_analysis()
{
    pmconf::MachineServices& m = pmconf::machine();
    m.load_segment(pmconf::SegmentRegister::ss, m.program_segments().stack);
    m.set_stack_pointer(pmconf::analysis_stack_top);
    pmconf::reset_state();
    pmconf::build_descriptor_tables();
}

}  // namespace pmconf_test
