// Every machine of the simulated PC's catalogue analysed to its verdict, rebooted
// and rerun after each hang as a user would, with the entry the hardware allows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "analysis/analysis.h"
#include "analysis/tests/analysis_run.h"
#include "simpc/catalogue.h"

namespace {

using pmconf_test::SimRun;

// Runs each catalogue machine through the analysis until it ends without a hang, then compares the
// outcome with a table. A hang is treated like a reboot: a new machine of the same profile starts
// on the same directory, so only the files there carry progress forward. The test also walks the
// catalogue the other way, so that a machine without a row fails.
struct Verdict {
    int status;  // -1: analyze_machine returned
    int16_t result;
    uint8_t methods[3];  // enable, disable, shutdown
    uint16_t shutdown_flags;
    uint16_t other_flags;
    int hangs;  // runs that ended in a hang before the verdict
};

Verdict analyse_until_verdict(const std::string& machine)
{
    Verdict v{};
    std::string directory;
    std::unique_ptr<SimRun> first;
    // The bound stops a machine that hangs every time. In that case status stays at the hang code,
    // hangs reaches 12 and the methods stay zero.
    for (int run_number = 0; run_number < 12; ++run_number) {
        auto run = std::make_unique<SimRun>(simpc::resolve_profile(machine), std::string(256, ' '), 0, directory);
        // The first run gets an empty name and its fixture supplies the directory; later runs are
        // given that one and find its checkpoint.
        if (directory.empty()) directory = run->dir().string();
        pmconf::MachineEntry entry{};
        // The entry is assigned only if analyze returns. When the program exits instead, it keeps
        // its zeros and only the status carries meaning.
        v.status = run->ends_with([&] {
            pmconf::AnalysisResult r = run->analyze(entry);
            v.result = r.code;
            entry = r.entry;
        });
        if (v.status == simpc::exit_status_hang) {
            ++v.hangs;
            if (!first) first = std::move(run);  // keeps the scratch directory alive
            continue;
        }
        // Relies on the entry starting with the enable, disable and shutdown method bytes in that
        // order.
        std::memcpy(v.methods, &entry, 3);
        v.shutdown_flags = entry.shutdown_flags;
        v.other_flags = entry.other_flags;
        break;
    }
    return v;
}

TEST(Catalogue, EveryMachineReachesTheVerdictItsHardwareAllows)
{
    const struct {
        const char* machine;
        int status;
        int16_t result;
        uint8_t enable, disable, shutdown;
        uint16_t shutdown_flags, other_flags;
        int hangs;
    } cases[] = {
        {"at286", -1, 0, 2, 2, 2, 0x0000, 0, 0},
        {"at286-9p", -1, 0, 2, 2, 3, 0x0000, 0, 2},
        {"at286-ticks", -1, 0, 2, 2, 2, 0x0006, 0, 0},
        {"at286-masks", -1, 0, 2, 2, 2, 0x0002, 0, 0},
        {"at386", -1, 0, 2, 2, 4, 0x0000, 0, 0},
        {"td386", -1, 0, 2, 2, 4, 0x0000, 0, 0},
        {"ps2-286", -1, 0, 3, 3, 2, 0x0000, 0, 0},
        {"ps2-386", -1, 0, 3, 3, 4, 0x0000, 0, 0},
        {"vectra-a", -1, 0, 2, 2, 3, 0x0000, 0x0008, 0},
        {"vectra-b", -1, 0, 1, 1, 3, 0x0000, 0, 0},
        {"pc8086", 1, 0, 2, 2, 0xFF, 0x0000, 0, 0},
        {"emm-vcpi", -1, 2, 0, 0, 0, 0x0000, 0, 0},
        {"emm-novcpi", -1, 2, 0xFF, 0xFF, 0xFF, 0x0000, 0, 0},
        {"a20-hang", -1, 0, 3, 3, 2, 0x0000, 0, 4},
        {"a20-deadkbd", -1, 0, 1, 1, 2, 0x0000, 0, 2},
        {"a20-pulse", -1, 0, 1, 1, 2, 0x0000, 0, 0},
        {"kbc-stuck", -1, 0, 3, 3, 2, 0x0000, 0, 0},
        {"port-f2", -1, -1, 4, 0xFF, 0xFF, 0x0000, 0, 0},
        {"no-a20", -1, -1, 0xFF, 0xFF, 0xFF, 0x0000, 0, 0},
        {"at286-cold", -1, -1, 2, 2, 0xFF, 0x0000, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        Verdict v = analyse_until_verdict(c.machine);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.hangs, c.hangs);
        // A row whose program exits, such as pc8086 with status 1, has its status and hangs
        // compared but not its method columns.
        if (c.status != -1) continue;
        EXPECT_EQ(v.result, c.result);
        EXPECT_EQ(v.methods[0], c.enable);
        EXPECT_EQ(v.methods[1], c.disable);
        EXPECT_EQ(v.methods[2], c.shutdown);
        EXPECT_EQ(v.shutdown_flags, c.shutdown_flags);
        EXPECT_EQ(v.other_flags, c.other_flags);
    }
    // Every machine of the catalogue is in the table above.
    for (const simpc::CatalogueEntry& e : simpc::catalogue()) {
        bool listed = false;
        for (const auto& c : cases) listed = listed || std::string(c.machine) == e.name;
        EXPECT_TRUE(listed) << e.name << " has no expected verdict";
    }
}

}  // namespace
