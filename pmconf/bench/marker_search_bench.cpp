// The marker search on a 1 GiB kernel file with the marker near its end, against
// `grep -c -F` on the same file in the same run.
//
//   pmconf_marker_bench [--file=PATH] [benchmark options]
//
// The file (default: a temporary one, removed afterwards) is written once; both
// searches then read it from the page cache. The summary line gives the ratio of
// the two best times; the search is meant to stay within 1.5 times grep's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel_db.h"

namespace {

constexpr size_t file_size = size_t{1} << 30;
std::string bench_file;

void write_bench_file(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // Program-like filler with the odd '!' (and so partial matches) in it.
    std::vector<char> chunk(1 << 20);
    uint32_t seed = 7;
    for (char& c : chunk) {
        seed = seed * 22695477u + 1u;
        c = static_cast<char>(seed >> 16);
    }
    size_t written = 0;
    const size_t marker_at = file_size - 4096;
    while (written < file_size) {
        size_t n = std::min(chunk.size(), file_size - written);
        if (written <= marker_at && marker_at < written + n)
            std::memcpy(chunk.data() + (marker_at - written), pmconf::database_marker, 14);
        std::fwrite(chunk.data(), 1, n, f);
        written += n;
    }
    std::fclose(f);
}

void BM_FindDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        std::FILE* f = std::fopen(bench_file.c_str(), "rb");
        long offset = 0;
        bool found = pmconf::find_database(f, offset);
        std::fclose(f);
        if (!found)
            state.SkipWithError("marker not found");
        benchmark::DoNotOptimize(offset);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size));
}

void BM_GrepCount(benchmark::State& state)
{
    const std::string command = "grep -c -F '!!MACHINE_DB!!' '" + bench_file + "' >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("grep failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size));
}

double best_seconds(void (*run)())
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    bool own_file = true;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--file=", 7) == 0) {
            bench_file = argv[i] + 7;
            own_file = false;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (own_file)
        bench_file = (std::filesystem::temp_directory_path() / ("pmconf-bench-" + std::to_string(getpid()))).string();
    if (!std::filesystem::exists(bench_file) || std::filesystem::file_size(bench_file) != file_size)
        write_bench_file(bench_file);

    benchmark::RegisterBenchmark("find_database/1GiB", BM_FindDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("grep -c -F/1GiB", BM_GrepCount)->Unit(benchmark::kMillisecond)->Iterations(3);
    int bench_argc = static_cast<int>(rest.size());
    benchmark::Initialize(&bench_argc, rest.data());
    benchmark::RunSpecifiedBenchmarks();

    double ours = best_seconds([] {
        std::FILE* f = std::fopen(bench_file.c_str(), "rb");
        long offset = 0;
        pmconf::find_database(f, offset);
        std::fclose(f);
    });
    double grep = best_seconds([] {
        std::string command = "grep -c -F '!!MACHINE_DB!!' '" + bench_file + "' >/dev/null";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "grep failed\n");
    });
    std::printf("best of 5: find_database %.3f s, grep -c -F %.3f s, ratio %.2f (limit 1.50)\n", ours, grep,
                ours / grep);
    if (own_file)
        std::filesystem::remove(bench_file);
    benchmark::Shutdown();
    return ours / grep <= 1.5 ? 0 : 1;
}
