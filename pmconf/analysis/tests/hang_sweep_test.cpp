// A hang right after each checkpoint write of a whole analysis, then one rerun:
// the rerun announces the restart, keeps what was found before the hang and
// ends with the entry of a machine on which only the interrupted step failed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/analysis.h"
#include "analysis/state.h"
#include "analysis/tests/analysis_run.h"
#include "simpc/catalogue.h"

namespace {

using pmconf_test::SimRun;

struct HangPoint {
    uint16_t k;        // hang right after this checkpoint write
    const char* step;  // what the write stood before
    uint8_t enable, disable, shutdown;
    uint16_t flags;
    uint16_t final_count;  // checkpoint_count when the rerun reaches the verdict
};

void sweep(const char* machine, const HangPoint* points, size_t count, uint16_t writes)
{
    // The clean run: exactly `writes` checkpoint writes.
    {
        SimRun clean(simpc::resolve_profile(machine), " clean\r" + std::string(80, ' '));
        clean.settings.ask_comment = true;
        pmconf::MachineEntry entry{};
        ASSERT_EQ(clean.ends_with([&] { clean.analyze(entry); }), -1);
        ASSERT_EQ(clean.state().checkpoint_count, writes);
    }
    ASSERT_EQ(count, writes) << "one expected verdict per write";
    for (size_t i = 0; i < count; ++i) {
        const HangPoint& p = points[i];
        SCOPED_TRACE(std::string(machine) + ": hang after write " + std::to_string(p.k) + " (" + p.step + ")");
        SimRun first(simpc::resolve_profile(machine), " before\r" + std::string(80, ' '), p.k);
        first.settings.ask_comment = true;
        pmconf::MachineEntry entry{};
        ASSERT_EQ(first.ends_with([&] { first.analyze(entry); }), simpc::exit_status_hang);

        // One key more for the restart message.
        SimRun rerun(simpc::resolve_profile(machine), "  after\r" + std::string(80, ' '), 0, first.dir());
        rerun.settings.ask_comment = true;
        int16_t result = 99;
        std::string comment;
        ASSERT_EQ(rerun.ends_with([&] {
            pmconf::AnalysisResult r = rerun.analyze(entry);
            result = r.code;
            entry = r.entry;
            comment = r.comment;
        }),
                  -1)
            << rerun.pc().hang_reason();
        EXPECT_EQ(rerun.console().rfind("Restarting after checkpoint " + std::to_string(p.k) + " \r\n", 0), 0u);
        EXPECT_EQ(result, 0);
        const uint8_t methods[3] = {p.enable, p.disable, p.shutdown};
        EXPECT_EQ(0, std::memcmp(&entry, methods, 3))
            << int(entry.a20_enable_method) << " " << int(entry.a20_disable_method) << " "
            << int(entry.shutdown_method);
        EXPECT_EQ(entry.shutdown_flags, p.flags);
        // The comment is typed between the first and the second write.
        EXPECT_EQ(comment, p.k >= 2 ? "before\r" : "after\r");
        // A resume at phase 3, 4 or 5 does not write that phase's checkpoint again.
        EXPECT_EQ(rerun.state().checkpoint_count, p.final_count);
    }
}

TEST(HangSweep, At286ConvergesAfterAHangAtEveryCheckpoint)
{
    const HangPoint points[] = {
        {1, "checksum stored", 2, 2, 2, 0x0000, 18},    {2, "phase 1", 2, 2, 2, 0x0000, 18},
        {3, "enable method 2", 1, 2, 2, 0x0000, 19},    {4, "phase 2", 2, 2, 2, 0x0000, 18},
        {5, "disable method 2", 2, 1, 2, 0x0000, 19},   {6, "phase 3", 2, 2, 2, 0x0000, 17},
        {7, "code 9 trial", 2, 2, 2, 0x0000, 14},       {8, "code 9 confirmed", 2, 2, 2, 0x0000, 17},
        {9, "code A trial", 2, 2, 1, 0x0000, 14},       {10, "code A confirmed", 2, 2, 2, 0x0000, 17},
        {11, "phase 4", 2, 2, 2, 0x0000, 17},           {12, "code 9 disable check", 2, 2, 2, 0x0000, 17},
        {13, "code 9 save check", 2, 2, 2, 0x0000, 17}, {14, "code A disable check", 2, 2, 2, 0x0004, 17},
        {15, "code A save check", 2, 2, 2, 0x0002, 17}, {16, "phase 5", 2, 2, 2, 0x0000, 17},
        {17, "phase 6", 2, 2, 2, 0x0000, 18},
    };
    sweep("at286", points, std::size(points), 17);
}

TEST(HangSweep, Touchdown386ConvergesAfterAHangAtEveryCheckpoint)
{
    const HangPoint points[] = {
        {1, "checksum stored", 2, 2, 4, 0, 12},  {2, "phase 1", 2, 2, 4, 0, 12},
        {3, "enable method 2", 1, 2, 4, 0, 13},  {4, "phase 2", 2, 2, 4, 0, 12},
        {5, "disable method 2", 2, 1, 4, 0, 13}, {6, "phase 3", 2, 2, 4, 0, 11},
        {7, "Touchdown trial", 2, 2, 4, 0, 10},  {8, "Touchdown confirmed", 2, 2, 4, 0, 11},
        {9, "phase 4", 2, 2, 4, 0, 11},          {10, "phase 5", 2, 2, 4, 0, 11},
        {11, "phase 6", 2, 2, 4, 0, 12},
    };
    sweep("td386", points, std::size(points), 11);
}

}  // namespace
