// Feeds any bytes to the checkpoint reader as the file __CFGCK.DAT, then uses the
// loaded record as a resumed analysis would: the comment, the switch time and the
// choice of the return method. Every input must end in a defined way: the fresh
// state, a loaded record, or "Error reading checkpoint file" with return code 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/fake_machine.h"
#include "analysis.h"
#include "state.h"
#include "timing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pmconf_test::FakeMachine m;
    pmconf::reset_state();
    m.files["__CFGCK.DAT"] = std::string(reinterpret_cast<const char*>(data), size);
    try {
        pmconf::read_checkpoint();
    } catch (const pmconf_test::ProgramExit& e) {
        if (e.code != 1 || size >= sizeof(pmconf::AnalysisState) ||
            m.printed != "Error reading checkpoint file\r\n")
            abort();
        return 0;
    }
    if (size < sizeof(pmconf::AnalysisState) ||
        memcmp(&pmconf::state(), data, sizeof(pmconf::AnalysisState)) != 0)
        abort();
    if (strlen(pmconf::analysis_db_comment()) > 81)
        abort();
    pmconf::switch_time_count();
    pmconf::choose_return_method();
    return 0;
}
