// pmdb_apply_bench [--records=N] [--dir=PATH]: `pmdb apply` of one copy file of
// N records (100,000 unless given, each a machine of its own) to a kernel file
// of 4,095 slots, against `sort -u` of the same copy file, side by side in the
// same run (three rounds each, alternating, after one untimed pass that fills
// the page cache); prints both medians and their ratio, for N/10 records and
// for N, so that a cost that grows with records times slots shows as a ratio
// that grows with N. The kernel's first 2,000 slots hold machines of the copy
// file, the rest are free: most records find no room, so nothing is written and
// every run starts from the same file. A benchmark, not a test.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pmdb/bench/timed_run.h"

namespace {

namespace fs = std::filesystem;
using pmdb_bench::median;

constexpr int slots = 4095;
constexpr int occupied = 2000;

unsigned long checksum_of(unsigned i) { return ((static_cast<unsigned long>(i) + 1) * 2654435761ul) & 0xFFFFFFFFul; }

void generate(const fs::path& dir, unsigned records)
{
    fs::create_directories(dir);
    std::FILE* copy = std::fopen((dir / "in.DB").c_str(), "wb");
    for (unsigned i = 0; i < records; ++i)
        std::fprintf(copy, "; machine %u\r\ndb_entry 002h 002h 002h 00000h 00000h 0%08lXh 000h 00000h 00000h\r\n", i,
                     checksum_of(i));
    std::fclose(copy);
    std::string kernel(3000, 'x');
    kernel += "!!MACHINE_DB!!";
    kernel += static_cast<char>(slots & 0xFF);
    kernel += static_cast<char>(slots >> 8);
    for (int s = 0; s < slots; ++s) {
        std::string slot(16, '\0');
        if (s < occupied) {
            slot[0] = slot[1] = slot[2] = 2;
            unsigned long c = checksum_of(static_cast<unsigned>(s) * 7 % records);
            for (int b = 0; b < 4; ++b) slot[7 + b] = static_cast<char>((c >> (8 * b)) & 0xFF);
        }
        kernel += slot;
    }
    kernel += std::string(1000, 'y');
    std::FILE* k = std::fopen((dir / "PMCORE.EXE").c_str(), "wb");
    std::fwrite(kernel.data(), 1, kernel.size(), k);
    std::fclose(k);
}

// The wall-clock seconds of argv run in dir, its output discarded; pmdb apply
// may end with any status but that of a program that did not start.
double run_seconds(const fs::path& dir, const std::vector<std::string>& argv)
{
    const pmdb_bench::TimedRun run = pmdb_bench::run_timed(dir, argv, pmdb_bench::Output::discarded);
    if (run.exit_status < 0 || run.exit_status == 127) {
        std::fprintf(stderr, "pmdb_apply_bench: %s did not run\n", argv[0].c_str());
        std::exit(2);
    }
    return run.seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned n = 100000;
    fs::path parent = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--records=", 0) == 0)
            n = std::max(10u, static_cast<unsigned>(std::strtoul(a.c_str() + 10, nullptr, 10)));
        else if (a.rfind("--dir=", 0) == 0)
            parent = a.substr(6);
        else {
            std::fprintf(stderr, "usage: pmdb_apply_bench [--records=N] [--dir=PATH]\n");
            return 2;
        }
    }
    const std::string pmdb = (fs::canonical("/proc/self/exe").parent_path() / "pmdb").string();
    const fs::path dir = parent / ("pmdb-apply-bench-" + std::to_string(getpid()));
    std::printf("pmdb apply of one copy file to a kernel of %d slots (%d of them taken) against sort -u of it\n", slots,
                occupied);
    for (unsigned records : {n / 10, n}) {
        generate(dir, records);
        const std::vector<std::string> apply = {pmdb, "apply", "in.DB"};
        const std::vector<std::string> peer = {"/usr/bin/env", "LC_ALL=C", "sort", "-u", "in.DB"};
        run_seconds(dir, peer);
        std::vector<double> apply_times, peer_times;
        for (int round = 0; round < 3; ++round) {
            apply_times.push_back(run_seconds(dir, apply));
            peer_times.push_back(run_seconds(dir, peer));
        }
        double a = median(apply_times), p = median(peer_times);
        std::printf("%7u records: pmdb apply %.3f s, sort -u %.3f s, ratio %.2f\n", records, a, p, a / p);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    return 0;
}
