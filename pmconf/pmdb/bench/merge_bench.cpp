// pmdb_merge_bench [--files=N] [--records=M] [--dir=PATH]: two series, each
// timed against `sort -u` of the same data in the same run (three rounds each,
// alternating, after one untimed pass that fills the page cache), printing both
// medians and their ratio:
//   - many files: N copy files (100,000 unless given) as a maker receives them,
//     `pmdb merge --files-from` against `xargs cat | sort -u`;
//   - one file: one copy file of M records (1,000,000 unless given), as a
//     merged file grows, `pmdb merge FILE` against `sort -u FILE`.
// The goal is a ratio of at most 1 in each; the exit status is 1 above it. A
// benchmark, not a test.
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

// Machines as the analysis characterises them: a few settings, many checksums.
struct Machine {
    unsigned enable, disable, shutdown, flags, other;
    unsigned long checksum;
    std::string bios_text;
};

Machine machine(unsigned index)
{
    static const unsigned settings[][5] = {
        {2, 2, 2, 0, 0}, {2, 2, 1, 6, 0}, {1, 1, 3, 0, 0}, {3, 3, 2, 0, 0}, {2, 2, 4, 0, 0}, {2, 2, 3, 0, 8},
    };
    const unsigned* s = settings[index % 6];
    unsigned long checksum = (static_cast<unsigned long>(index) * 2654435761ul) & 0xFFFFFFFFul;
    if (checksum == 0) checksum = 1;
    char text[80];
    std::snprintf(text, sizeof text, "Generated BIOS for the merge benchmark, Version %u.%02u", index % 7, index % 100);
    return {s[0], s[1], s[2], s[3], s[4], checksum, text};
}

std::string record(const Machine& m, bool configure, const char* comment)
{
    char line[200];
    std::snprintf(
        line, sizeof line, "; %s\r\ndb_entry 0%02Xh 0%02Xh 0%02Xh 0%04Xh 0%04Xh 0%08lXh 000h 00000h 00000h\r\n",
        configure ? m.bios_text.c_str() : comment, m.enable, m.disable, m.shutdown, m.flags, m.other, m.checksum);
    return (configure ? std::string("Please send this file to Ardenvale International.\r\n\r\n\r\n") : "") + line;
}

// n files; about one machine in four arrives twice, and one file in ten holds
// an analyse-only run appended before the configure run.
void generate(const fs::path& dir, unsigned n)
{
    fs::create_directories(dir);
    std::FILE* list = std::fopen((dir / "list.txt").c_str(), "wb");
    for (unsigned i = 0; i < n; ++i) {
        unsigned index = i % 4 == 3 ? i / 2 : i;
        Machine m = machine(index);
        std::string bytes = (i % 10 == 0 ? record(m, false, "bench run\r") : "") + record(m, true, "");
        char name[32];
        std::snprintf(name, sizeof name, "%08x.DB", i);
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        std::fprintf(list, "%s\n", name);
    }
    std::fclose(list);
}

// The wall-clock seconds of argv run in dir, which must succeed.
double run_seconds(const fs::path& dir, const std::vector<std::string>& argv)
{
    const pmdb_bench::TimedRun run = pmdb_bench::run_timed(dir, argv, pmdb_bench::Output::shown);
    if (run.exit_status != 0) {
        std::fprintf(stderr, "pmdb_merge_bench: %s failed\n", argv.back().c_str());
        std::exit(2);
    }
    return run.seconds;
}

// One copy file of m records: every machine once, a quarter of them again
// (as analysed once more), one in ten with a typed comment of its own.
void generate_one_file(const fs::path& dir, unsigned m)
{
    fs::create_directories(dir);
    std::FILE* f = std::fopen((dir / "big.DB").c_str(), "wb");
    for (unsigned i = 0; i < m; ++i) {
        unsigned index = i % 4 == 3 ? i / 2 : i;
        std::string bytes = record(machine(index), i % 10 != 0, "bench run\r");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    }
    std::fclose(f);
}

// Times a against b, alternating, and prints the medians and their ratio.
double compare(const char* series, const fs::path& dir, const std::vector<std::string>& a, const char* a_name,
               const std::vector<std::string>& b, const char* b_name)
{
    run_seconds(dir, b);  // fills the page cache
    std::vector<double> a_times, b_times;
    for (int round = 0; round < 3; ++round) {
        a_times.push_back(run_seconds(dir, a));
        b_times.push_back(run_seconds(dir, b));
    }
    double ma = median(a_times), mb = median(b_times);
    std::printf("%s:\n", series);
    std::printf("  %-18s %.3f s\n", a_name, ma);
    std::printf("  %-18s %.3f s\n", b_name, mb);
    std::printf("  ratio:             %.2f\n", ma / mb);
    return ma / mb;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned n = 100000;
    unsigned m = 1000000;
    fs::path dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--files=", 0) == 0)
            n = static_cast<unsigned>(std::strtoul(a.c_str() + 8, nullptr, 10));
        else if (a.rfind("--records=", 0) == 0)
            m = static_cast<unsigned>(std::strtoul(a.c_str() + 10, nullptr, 10));
        else if (a.rfind("--dir=", 0) == 0)
            dir = a.substr(6);
        else {
            std::fprintf(stderr, "usage: pmdb_merge_bench [--files=N] [--records=M] [--dir=PATH]\n");
            return 2;
        }
    }
    bool own_dir = dir.empty();
    if (own_dir) dir = fs::temp_directory_path() / ("pmdb-bench-" + std::to_string(getpid()));
    const std::string pmdb = (fs::canonical("/proc/self/exe").parent_path() / "pmdb").string();

    std::printf("generating %u copy files and one of %u records in %s\n", n, m, dir.c_str());
    generate(dir, n);
    generate_one_file(dir, m);

    // sort in the C locale: its fastest comparison, the harder peer.
    const double many = compare("many files", dir, {pmdb, "merge", "--files-from=list.txt", "-o", "merged.db"},
                                "pmdb merge:", {"/bin/sh", "-c", "xargs cat <list.txt | LC_ALL=C sort -u >sorted.txt"},
                                "cat | sort -u:");
    const double one = compare("one file", dir, {pmdb, "merge", "-o", "merged1.db", "big.DB"},
                               "pmdb merge:", {"/bin/sh", "-c", "LC_ALL=C sort -u big.DB >sorted1.txt"}, "sort -u:");

    if (own_dir) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    return many <= 1.0 && one <= 1.0 ? 0 : 1;
}
