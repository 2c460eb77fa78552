// The marker search of `pmconf -g` on 1 GiB kernel files, against `cat FILE
// >/dev/null` (reading the file and nothing else) and `grep -c -F` on the same
// file in the same run.
//
//   pmconf_marker_bench [--dir=DIR] [--rounds=N] [--pmconf=PATH]
//
// Five layouts of file, one after the other (see write_kernel_file). Each lives in a scratch folder under DIR (default:
// the temporary folder) that is removed afterwards. The file is read once to bring it into the page cache; then the
// three programs run in turn, N rounds (default 5), and the best time of each counts. The time of a child is its
// wall-clock time and the processor time that wait4 reports for it and its own children. The ratios to cat are printed;
// the exit status is 1 when one of pmconf's is above the goal. PATH (default: the pmconf of this build) allows a
// comparison with another.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/kernel_db.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t file_size = size_t{1} << 30;
constexpr double goal = 1.2;

struct Times {
    double wall = 1e9;  // seconds, best of the rounds
    double cpu = 1e9;   // user + system of the child and its children
};

// Runs argv with standard output to /dev/null; false when it could not be
// started or was killed by a signal. Its exit status is not judged: `pmconf -g`
// ends with 1 for a machine not in the database.
bool run_child(const std::vector<std::string>& args, const std::string& folder, double& wall, double& cpu)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0 || chdir(folder.c_str()) != 0) _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    wall = took.count();
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

// The layouts, each 1 GiB with a table of one free slot near its end:
//   zeros      zeros, then the marker
//   random     bytes of the kernel's random source (never repeating, so no
//              branch predictor learns them), then a line feed and the marker
//   near-miss  "!!MACHINE_D" over and over, the marker directly behind (which
//              the machine, in the middle of a near miss, does not take: the
//              whole file is searched)
//   bang-row   zeros, then 4 MiB of '!' directly in front of the marker (a row
//              of marker bytes longer than a block; 3n of them leave the machine
//              idle, so the marker is taken)
//   boundaries zeros with "!!MACHIN!!MACHINE_DB!!" across every 16 KiB boundary
//              (the block boundaries of both builds), the boundary at a
//              different place in it each time, then the marker
bool write_kernel_file(const std::string& path, const std::string& kind)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    constexpr size_t chunk_size = size_t{1} << 20;
    constexpr size_t tail_at = file_size - 4096;
    std::string tail = kind == "random" ? "\n" : "";
    tail += pmconf::database_marker;
    tail += std::string("\x01\x00", 2) + std::string(16, '\0') + "\n";
    const std::string near_miss = "!!MACHINE_D";
    const std::string boundary_piece = "!!MACHIN!!MACHINE_DB!!";
    constexpr size_t row_length = 4u << 20;  // a multiple of 3
    std::vector<char> piece(chunk_size);
    bool ok = true;
    size_t boundaries = 0;
    for (size_t written = 0; written < file_size && ok; written += chunk_size) {
        if (kind == "random") {
            for (size_t at = 0; at < chunk_size;) {
                ssize_t got = getrandom(piece.data() + at, chunk_size - at, 0);
                if (got <= 0) return false;
                at += static_cast<size_t>(got);
            }
        } else if (kind == "near-miss") {
            for (size_t i = 0; i < chunk_size; ++i) piece[i] = near_miss[(written + i) % near_miss.size()];
        } else {
            std::fill(piece.begin(), piece.end(), '\0');
        }
        if (kind == "bang-row") {
            for (size_t i = 0; i < chunk_size; ++i) {
                size_t at = written + i;
                if (at >= tail_at - row_length && at < tail_at) piece[i] = '!';
            }
        } else if (kind == "boundaries") {
            for (size_t edge = 16384; edge < chunk_size; edge += 16384) {
                size_t into = 1 + boundaries++ % (boundary_piece.size() - 1);  // bytes in front of the edge
                std::memcpy(piece.data() + edge - into, boundary_piece.data(), boundary_piece.size());
            }
        }
        if (written <= tail_at && tail_at < written + chunk_size) {
            if (kind == "near-miss") {  // the marker directly behind a whole near miss
                size_t at = tail_at - written;
                at -= (written + at) % near_miss.size();
                std::memcpy(piece.data() + at, tail.data(), tail.size());
            } else {
                std::memcpy(piece.data() + (tail_at - written), tail.data(), tail.size());
            }
        }
        ok = std::fwrite(piece.data(), 1, chunk_size, f) == chunk_size;
    }
    return std::fclose(f) == 0 && ok;
}

struct Peer {
    const char* name;
    std::vector<std::string> args;
    Times best;
};

int bench_kind(const std::string& kind, const fs::path& parent, const std::string& pmconf, int rounds)
{
    std::string pattern = (parent / "pmconf-marker-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path folder = pattern;
    const std::string kernel = (folder / "PMCORE.EXE").string();
    int result = 0;
    if (!write_kernel_file(kernel, kind)) {
        std::fprintf(stderr, "cannot write %s\n", kernel.c_str());
        result = 2;
    }

    std::vector<Peer> peers = {
        {"cat", {"cat", kernel}, {}},
        {"pmconf -g", {pmconf, "-g", "-k", kernel}, {}},
        {"grep -c -F", {"grep", "-c", "-F", pmconf::database_marker, kernel}, {}},
    };
    double wall;
    double cpu;
    if (result == 0 && !run_child(peers[0].args, folder.string(), wall, cpu))  // into the page cache
        result = 2;
    for (int round = 0; round < rounds && result == 0; ++round) {
        for (Peer& peer : peers) {
            if (!run_child(peer.args, folder.string(), wall, cpu)) {
                std::fprintf(stderr, "%s did not run\n", peer.name);
                result = 2;
                break;
            }
            peer.best.wall = std::min(peer.best.wall, wall);
            peer.best.cpu = std::min(peer.best.cpu, cpu);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (result != 0) return result;

    const Times& limit = peers[0].best;
    std::printf("%-10s", kind.c_str());
    for (const Peer& peer : peers) std::printf("  %s %.3f s (cpu %.3f s)", peer.name, peer.best.wall, peer.best.cpu);
    std::printf("\n%-10s", "");
    for (size_t i = 1; i < peers.size(); ++i)
        std::printf("  %s/cat %.2fx (cpu %.2fx)", peers[i].name, peers[i].best.wall / limit.wall,
                    peers[i].best.cpu / limit.cpu);
    const bool met = peers[1].best.wall / limit.wall <= goal;
    std::printf("\n%-10s  %s\n", "", met ? "meets the goal" : "ABOVE THE GOAL");
    return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path parent = fs::temp_directory_path();
    int rounds = 5;
    std::string pmconf = PMCONF_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dir=", 6) == 0) {
            parent = argv[i] + 6;
        } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else if (std::strncmp(argv[i], "--pmconf=", 9) == 0) {
            pmconf = argv[i] + 9;
        } else {
            std::fprintf(stderr, "usage: %s [--dir=DIR] [--rounds=N] [--pmconf=PATH]\n", argv[0]);
            return 2;
        }
    }
    std::printf("pmconf -g on a warm 1 GiB file against cat FILE >/dev/null, best of %d (goal: pmconf <= %.2fx cat)\n",
                rounds, goal);
    int status = 0;
    for (const char* kind : {"zeros", "random", "near-miss", "bang-row", "boundaries"})
        status = std::max(status, bench_kind(kind, parent, pmconf, rounds));
    return status;
}
