// simpc-switches MACHINE METHOD COUNT: COUNT switches of the analysis's return
// method METHOD (1 code 9, 2 code A, 3 code 9P, 4 the 386 switch, 5 Touchdown)
// on a catalogue machine, for simpc_bench.sh to count the host instructions of
// one switch (the difference of two counts over the difference of COUNT).
// It prints the simulated time and the machine's event counts at the end.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/state.h"
#include "analysis/switch_engine.h"
#include "analysis/tests/analysis_run.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: simpc-switches MACHINE METHOD COUNT\n");
        return 2;
    }
    const int method = std::atoi(argv[2]);
    const long count = std::atol(argv[3]);
    if (method < 1 || method > 5 || count < 0 || count > 0xFFFF) {
        std::fprintf(stderr, "simpc-switches: METHOD is 1 to 5, COUNT 0 to 65535\n");
        return 2;
    }
    pmconf_test::SimRun run(simpc::resolve_profile(argv[1]));
    run.prepare_analysis();
    pmconf::AnalysisState& s = run.state();
    s.entry.a20_enable_method = s.enable_method = pmconf::a20_kbc;
    s.entry.a20_disable_method = s.disable_method = pmconf::a20_kbc;
    s.switch_method = static_cast<uint8_t>(method);
    s.switch_flags = method <= 3 ? 0x0006 : 0x0000;
    if (run.ends_with([&] { pmconf::switch_series(run.analysis(), static_cast<uint16_t>(count)); }) != -1) {
        std::fprintf(stderr, "simpc-switches: the machine hung: %s\n", run.pc().hang_reason().c_str());
        return 1;
    }
    // What the switches did to the machine, so that a change to the simulator
    // can be checked to leave the simulated time and events exactly as they were.
    const simpc::SimulatedPC::Counters c = run.pc().counters();
    std::printf("simulated time %llu ns, %lu resets, %lu interrupts, %lu ticks counted\n",
                static_cast<unsigned long long>(run.pc().now()), c.resets, c.interrupts, c.ticks_counted);
    return 0;
}
