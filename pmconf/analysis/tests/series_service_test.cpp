// A switch series that the machine serves itself (the DOS binding does): the
// engine follows each stop it reports by the engine's own rules.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "analysis/machine_services.h"
#include "analysis/run_context.h"
#include "analysis/switch_engine.h"
#include "analysis/tests/fake_machine.h"

namespace {

using pmconf::SeriesProgress;
using pmconf::SeriesStop;

// Serves the series as its script says; every primitive of the engine is
// refused, so the engine must order none.
class SeriesServingMachine : public pmconf_test::FakeMachine, public pmconf::ProcessorServices {
public:
    // Equality is memberwise, so a test can compare the whole call list at once: the count, the
    // order and both arguments of each request.
    struct Call {
        uint16_t n;
        bool a20_first;
        bool operator==(const Call&) const = default;
    };
    // Entry i answers call i, so the script's length is also the number of calls the engine may
    // make.
    std::vector<SeriesProgress> script;
    std::vector<Call> calls;

    SeriesProgress serve_switch_series(uint16_t n, bool a20_first) override
    {
        // Recorded before the length check, so a call beyond the script still shows up in calls
        // when the exception is thrown.
        calls.push_back({n, a20_first});
        if (calls.size() > script.size()) throw std::logic_error("series served more often than scripted");
        return script[calls.size() - 1];
    }
    pmconf::AnalysisRun run()
    {
        // Roles not assigned below stay value-initialized. The four that are set point back at
        // this object, so the machine must outlive the run made from it.
        pmconf::MachineServices roles{};
        roles.memory = this;
        roles.stack = this;
        roles.console = this;
        roles.processor = this;
        return pmconf::AnalysisRun(roles, settings_, checksum_);
    }

    void disable_interrupts() override { refuse(); }
    void enable_interrupts() override { refuse(); }
    bool interrupts_enabled() override { refuse(); }
    uint16_t store_msw() override { refuse(); }
    void load_msw(uint16_t) override { refuse(); }
    void store_idtr(uint8_t[6]) override { refuse(); }
    void load_gdtr(const uint8_t[6]) override { refuse(); }
    void load_idtr(const uint8_t[6]) override { refuse(); }
    uint32_t read_cr0() override { refuse(); }
    void write_cr0(uint32_t) override { refuse(); }
    void far_jump(uint16_t) override { refuse(); }
    void load_segment(pmconf::SegmentRegister, uint16_t) override { refuse(); }
    void clear_direction_flag() override { refuse(); }
    bool push_sp_stores_decremented() override { refuse(); }

private:
    // Being noreturn lets the overrides with a result call it without a return statement.
    [[noreturn]] static void refuse() { throw std::logic_error("a primitive of a served series"); }
    pmconf::AnalysisSettings settings_{};
    pmconf::BiosChecksum checksum_;
};

TEST(SwitchSeriesService, AfterEachStopTheSeriesGoesOnByTheEnginesRules)
{
    using Call = SeriesServingMachine::Call;
    // A20 stays off twice: the message each time, the rest without A20 first.
    SeriesServingMachine m;
    // The engine asks for 16 and the first stop reports 5, which leaves 16 - 5 = 11. The second
    // stop reports 0, so 11 are asked for again. The third reports all 11 and ends the series.
    m.script = {{5, SeriesStop::a20_not_enabled}, {0, SeriesStop::a20_not_enabled}, {11, SeriesStop::done}};
    pmconf::AnalysisRun run = m.run();
    pmconf::switch_series(run, 16);
    EXPECT_EQ(m.calls, (std::vector<Call>{{16, true}, {11, false}, {11, false}}));
    EXPECT_EQ(m.printed,
              "Cannot enable A20, so cannot test disable\r\n"
              "Cannot enable A20, so cannot test disable\r\n");
}

TEST(SwitchSeriesService, AnUnknownA20MethodEndsTheProgramWithItsMessage)
{
    // The second case reports all 3 requested switches along with the stop, and the program must
    // end all the same.
    const struct {
        SeriesProgress stop;
        const char* message;
    } cases[] = {
        {{0, SeriesStop::unknown_enable_method}, "_UNKNOWN_ A20 Enable method requested\r\n"},
        {{3, SeriesStop::unknown_disable_method}, "_UNKNOWN_ A20 Disable method requested\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SeriesServingMachine m;
        // With a single entry, a second request would throw std::logic_error, which the handler
        // below does not catch, so the test would fail.
        m.script = {c.stop};
        pmconf::AnalysisRun run = m.run();
        try {
            pmconf::switch_series(run, 3);
            // Reached only when switch_series returns normally instead of ending the program.
            ADD_FAILURE() << "the program went on";
        } catch (const pmconf_test::ProgramExit& e) {
            EXPECT_EQ(e.code, 1);
        }
        EXPECT_EQ(m.printed, c.message);
        EXPECT_EQ(m.calls.size(), 1u);
    }
}

}  // namespace
