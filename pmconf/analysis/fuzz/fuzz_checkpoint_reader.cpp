// Feeds any bytes to the checkpoint reader as the file __CFGCK.DAT of the simulated
// default machine: every input ends in the fresh state, a loaded record, or "Error
// reading checkpoint file" with return code 1, and the loaded comment stays a
// bounded string. Then the same record resumed as the next run would: whatever
// its bytes, the analysis returns a result or ends the program in a defined way
// (return code 1, a hang, end of the keys), with no fault of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/sim_fixture.h"
#include "analysis.h"
#include "probes.h"
#include "state.h"

namespace {

// The reader alone: the fresh state, the record byte for byte, or the read error.
void read(pmconf_test::SimRun& run, const uint8_t* data, size_t size)
{
    run.prepare_analysis();
    int status = run.run([] { pmconf::read_checkpoint(); });
    if (size < sizeof(pmconf::AnalysisState)) {
        if (status != 1 || run.output() != "Error reading checkpoint file\r\n")
            abort();
        return;
    }
    if (status != -1 || memcmp(&pmconf::state(), data, sizeof(pmconf::AnalysisState)) != 0)
        abort();
    if (strlen(pmconf::analysis_db_comment()) > 81)
        abort();
}

// The record resumed as the next run would.
void resume(pmconf_test::SimRun& run, const uint8_t* data)
{
    std::string record(reinterpret_cast<const char*>(data), sizeof(pmconf::AnalysisState));
    // Mostly this machine's record, so that it is resumed; sometimes another's.
    if ((data[200] & 0x80) == 0) {
        uint32_t sum = pmconf::bios_checksum();
        memcpy(&record[7], &sum, sizeof sum);
    }
    run.put_file("__CFGCK.DAT", record);
    pmconf::verbose = data[200] & 1;
    pmconf::db_name = (data[200] & 2) ? "PMCONF" : nullptr;
    pmconf::MachineEntry entry;
    int16_t result = 0;
    int status = run.run([&] { result = pmconf::analyze_machine(&entry, nullptr, 0); });
    if (status == -1 && result != 0 && result != 1 && result != 2 && result != -1)
        abort();
    if (status != -1 && status != 1 && status != simpc::exit_status_hang && status != simpc::exit_status_break)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pmconf_test::SimRun run(pmconf_test::at286(), std::string(300, ' '));
    run.put_file("__CFGCK.DAT", std::string(reinterpret_cast<const char*>(data), size));
    read(run, data, size);
    if (size >= sizeof(pmconf::AnalysisState)) {
        pmconf_test::SimRun next(pmconf_test::at286(), std::string(300, ' '));
        resume(next, data);
    }
    return 0;
}
