// Simulated switches per second for each return method, and whole analyses of
// every catalogue machine with scripted keys (wall time on this host).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "analysis/analysis.h"
#include "analysis/state.h"
#include "analysis/switch_engine.h"
#include "analysis/tests/analysis_run.h"
#include "simpc/catalogue.h"

namespace {

struct MethodCase {
    const char* machine;
    uint8_t method;
    uint16_t flags;
};

const MethodCase methods[] = {
    {"at286", 1, 0x0006},     // code 9
    {"at286", 2, 0x0006},     // code A
    {"at286-9p", 3, 0x0006},  // code 9P
    {"at386", 4, 0x0000},     // 386 switch
    {"td386", 5, 0x0000},     // Touchdown
};

void switches(benchmark::State& bench)
{
    const MethodCase& c = methods[bench.range(0)];
    pmconf_test::SimRun run(simpc::resolve_profile(c.machine));
    run.prepare_analysis();
    pmconf::AnalysisState& s = run.state();
    s.entry.a20_enable_method = s.enable_method = pmconf::a20_kbc;
    s.entry.a20_disable_method = s.disable_method = pmconf::a20_kbc;
    s.switch_method = c.method;
    s.switch_flags = c.flags;
    constexpr uint16_t batch = 1000;
    for (auto _ : bench) {
        if (run.ends_with([&] { pmconf::switch_series(run.analysis(), batch); }) != -1) {
            bench.SkipWithError(run.pc().hang_reason().c_str());
            break;
        }
    }
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()) * batch);
    bench.SetLabel(std::string(c.machine) + " method " + std::to_string(c.method));
}
BENCHMARK(switches)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Each catalogue machine from a fresh directory to its verdict, rebooted and
// rerun after every hang as a user would; the label names the runs it took.
void whole_analysis(benchmark::State& bench)
{
    const simpc::CatalogueEntry& machine = simpc::catalogue()[bench.range(0)];
    int runs = 0;
    for (auto _ : bench) {
        std::unique_ptr<pmconf_test::SimRun> first;
        std::string directory;
        for (runs = 1; runs <= 12; ++runs) {
            auto run = std::make_unique<pmconf_test::SimRun>(simpc::resolve_profile(machine.name),
                                                             " bench\r" + std::string(200, ' '), 0, directory);
            run->settings.report_time = true;
            run->settings.ask_comment = true;
            pmconf::MachineEntry entry{};
            int status = run->ends_with([&] { entry = run->analyze(entry).entry; });
            benchmark::DoNotOptimize(entry);
            if (status != simpc::exit_status_hang) break;
            if (!first) {
                directory = run->dir().string();
                first = std::move(run);  // owns the scratch directory
            }
        }
    }
    bench.SetLabel(std::string(machine.name) + ", " + std::to_string(runs) + " run(s)");
}
BENCHMARK(whole_analysis)
    ->DenseRange(0, static_cast<int>(simpc::catalogue().size()) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
