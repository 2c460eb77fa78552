// Whole analyses on simulated machines: results, entries, texts and restarts.
#include <gtest/gtest.h>

#include <cstring>

#include "analysis.h"
#include "sim_fixture.h"
#include "state.h"

namespace {

using pmconf::MachineEntry;
using pmconf_test::SimRun;

struct Outcome {
    int status;  // -1: analyze_machine returned
    int16_t result;
    MachineEntry entry;
};

Outcome analyse(SimRun& run, MachineEntry* table = nullptr, int16_t count = 0)
{
    Outcome o{};
    std::memset(&o.entry, 0xAA, sizeof o.entry);
    o.status = run.run([&] { o.result = pmconf::analyze_machine(&o.entry, table, count); });
    return o;
}

TEST(Analysis, DefaultAtCompletes)
{
    SimRun run(pmconf_test::at286());
    Outcome o = analyse(run);
    std::string out = run.output();
    ASSERT_EQ(o.status, -1) << out << run.pc().hang_reason();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.entry.a20_enable_method, 2);
    EXPECT_EQ(o.entry.a20_disable_method, 2);
    std::printf("%s\nshutdown %d flags %04x time %d\n", out.c_str(), o.entry.shutdown_method, o.entry.shutdown_flags,
                pmconf::switch_time_count());
}

}  // namespace
