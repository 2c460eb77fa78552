// The kernel file's reads in a write-back, on a warm 256 MiB kernel file whose
// marker is near its end: the bytes read at the start (the search, then the
// table) and under the lock (the file opened again, the remembered place
// checked, the table read), counted by the kernel (/proc/self/io, rchar), and
// the time the lock is held up to the decision, against the time of a new
// search of the whole file (what the lock was held for before), best of N
// rounds (default 20) in the same run. The counts include the counting's own
// reads of /proc/self/io (about 150 bytes).
//
//   pmconf_kernel_read_bench [--dir=DIR] [--rounds=N]
//
// The decision writes nothing, so every round starts from the same file; the
// table's write and its sync, which follow the decision in a configure run,
// are not timed.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/kernel_db.h"
#include "driver/kernel_db_report.h"
#include "driver/kernel_write_back.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t file_size = size_t{256} << 20;
constexpr int slots = 4095;

// Bytes this process has read through system calls so far.
long long bytes_read()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

bool write_kernel(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::string chunk(1 << 20, 'x');
    const size_t table_at = file_size - slots * 16 - 4096;
    bool ok = true;
    for (size_t written = 0; written < file_size && ok; written += chunk.size()) {
        std::string piece = chunk;
        if (written <= table_at && table_at < written + piece.size()) {
            std::string db = pmconf::database_marker;
            db += static_cast<char>(slots & 0xFF);
            db += static_cast<char>(slots >> 8);
            db += std::string(slots * 16, '\0');
            piece.replace(table_at - written, db.size(), db);
            piece.resize(chunk.size());
        }
        ok = std::fwrite(piece.data(), 1, piece.size(), f) == piece.size();
    }
    return std::fclose(f) == 0 && ok;
}

struct Decision {
    Clock::time_point at;
};

bool decide_nothing(pmconf::KernelDatabase&, void* context)
{
    static_cast<Decision*>(context)->at = Clock::now();
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path parent = fs::temp_directory_path();
    int rounds = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dir=", 6) == 0)
            parent = argv[i] + 6;
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else {
            std::fprintf(stderr, "usage: %s [--dir=DIR] [--rounds=N]\n", argv[0]);
            return 2;
        }
    }
    const fs::path dir = parent / ("pmconf-kernel-read-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string kernel = (dir / "PMCORE.EXE").string();
    if (!write_kernel(kernel)) {
        std::fprintf(stderr, "cannot write %s\n", kernel.c_str());
        return 2;
    }

    double best_locked = 1e9, best_search = 1e9;
    long long start_bytes = 0, locked_bytes = 0;
    int status = 0;
    for (int round = 0; round <= rounds && status == 0; ++round) {  // round 0 warms the file
        pmconf::KernelDatabase db{};
        FILE* file = nullptr;
        long long before = bytes_read();
        if (pmconf::open_kernel(kernel.c_str(), file) != pmconf::OpenStatus::opened ||
            !pmconf::load_database(stderr, file, db)) {
            status = 2;
            break;
        }
        long long loaded = bytes_read();
        Decision decision;
        auto locked_from = Clock::now();
        pmconf::WriteBack outcome = pmconf::write_back_table(stderr, db, kernel.c_str(), decide_nothing, &decision);
        long long after = bytes_read();
        pmconf::close_kernel(stderr, db);
        pmconf::table_release(db.table);
        if (outcome != pmconf::WriteBack::declined) {
            status = 2;
            break;
        }
        // What the lock was held for before: a new search of the whole file.
        FILE* again = nullptr;
        pmconf::open_kernel(kernel.c_str(), again);
        auto search_from = Clock::now();
        long behind = 0;
        bool found = pmconf::find_database(again, behind);
        auto searched = Clock::now();
        std::fclose(again);
        if (!found) status = 2;
        if (round == 0) continue;
        start_bytes = loaded - before;
        locked_bytes = after - loaded;
        best_locked = std::min(best_locked, std::chrono::duration<double>(decision.at - locked_from).count());
        best_search = std::min(best_search, std::chrono::duration<double>(searched - search_from).count());
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (status != 0) {
        std::fprintf(stderr, "the write-back did not run as planned\n");
        return status;
    }
    std::printf("a write-back on a warm %zu MiB kernel file, %d slots, best of %d\n", file_size >> 20, slots, rounds);
    std::printf("  bytes read at the start:     %lld (the file to its table: %zu, the table: %d)\n", start_bytes,
                file_size - 4096, slots * 16);
    std::printf("  bytes read under the lock:   %lld\n", locked_bytes);
    std::printf("  lock held up to the decision: %.1f us; a search of the whole file: %.1f us (%.4fx)\n",
                best_locked * 1e6, best_search * 1e6, best_locked / best_search);
    return best_locked < 1e-3 ? 0 : 1;
}
