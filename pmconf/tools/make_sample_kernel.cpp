// make-sample-kernel <path> [count]: writes a stand-in for the kernel's executable
// file: filler, the database marker, a slot count (32 unless given) and that many
// free slots, and more filler. pmconf reads and rewrites only the database part.
// -h and --help print the usage; any other path that begins with '-' is refused
// as a mistyped option rather than written as a file of that name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/kernel_db.h"
#include "entry/machine_entry.h"

namespace {

// Filler that looks like program bytes but never holds a '!' and so no marker.
void append_filler(std::vector<uint8_t>& out, size_t size, uint32_t seed)
{
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 22695477u + 1u;
        auto byte = static_cast<uint8_t>(seed >> 16);
        out.push_back(byte == '!' ? '?' : byte);
    }
}

void print_usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: make-sample-kernel <path> [count]\n"
                 "Writes a sample kernel file at <path> for trying pmconf: its machine database\n"
                 "has [count] free slots (1 to %d, default 32). A path that begins with '-'\n"
                 "is taken for an option; write ./-NAME for such a file.\n",
                 pmconf::database_max_count);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        print_usage(stdout);
        return 0;
    }
    if (argc < 2 || argc > 3) {
        print_usage(stderr);
        return 2;
    }
    if (argv[1][0] == '-') {
        std::fprintf(stderr, "make-sample-kernel: unknown option %s (write ./%s for a file of that name)\n", argv[1],
                     argv[1]);
        return 2;
    }
    long count = 32;
    if (argc == 3) {
        char* end = nullptr;
        count = std::strtol(argv[2], &end, 10);
        if (*argv[2] == '\0' || *end != '\0' || count < 1 || count > pmconf::database_max_count) {
            std::fprintf(stderr, "make-sample-kernel: the count must be 1 to %d\n", pmconf::database_max_count);
            return 2;
        }
    }

    std::vector<uint8_t> bytes{'M', 'Z'};
    append_filler(bytes, 3070, 1);
    bytes.insert(bytes.end(), pmconf::database_marker, pmconf::database_marker + pmconf::database_marker_length);
    bytes.push_back(static_cast<uint8_t>(count));
    bytes.push_back(static_cast<uint8_t>(count >> 8));
    bytes.insert(bytes.end(), static_cast<size_t>(count) * sizeof(pmconf::MachineEntry), 0);
    append_filler(bytes, 2048, 2);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
