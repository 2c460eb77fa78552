// Kernel files and the simulated PC's runs for the DOS tests of pmconf (see
// pmconf_fixtures.h).
#include "dos/tests/pmconf_fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace dostest {

namespace fs = std::filesystem;

std::string hex(uint32_t v, const char* format)
{
    // Room for 15 characters and the terminator; snprintf cuts longer text short. The format must
    // take exactly one unsigned value.
    char text[16];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string slot(uint8_t enable, uint8_t disable, uint8_t shutdown, uint16_t shutdown_flags, uint16_t other_flags,
                 uint32_t checksum)
{
    // Bytes 11 to 15 stay zero here; with_reserved fills them. Multi-byte fields are stored low
    // byte first, so checksum 0x12345678 becomes 78 56 34 12 in bytes 7 to 10.
    std::string s(16, '\0');
    s[0] = static_cast<char>(enable);
    s[1] = static_cast<char>(disable);
    s[2] = static_cast<char>(shutdown);
    s[3] = static_cast<char>(shutdown_flags);
    s[4] = static_cast<char>(shutdown_flags >> 8);
    s[5] = static_cast<char>(other_flags);
    s[6] = static_cast<char>(other_flags >> 8);
    for (int i = 0; i < 4; ++i) s[7 + i] = static_cast<char>(checksum >> (8 * i));
    return s;
}

std::string with_reserved(std::string s, size_t index)
{
    // The result is 1 to 251, never zero, so a reserved byte can't pass for a cleared one. Index 0
    // gives 12 to 16, index 1 gives 13 to 17.
    for (size_t i = 11; i < 16; ++i) s[i] = static_cast<char>((index + i) % 251 + 1);
    return s;
}

std::string kernel(int16_t count, const std::vector<std::string>& slots, const std::string& marker)
{
    // The count is written as given, not taken from slots.size(), so the two may differ; -1 is
    // stored as FF FF.
    std::string k = filler_before + marker;
    k += static_cast<char>(count);
    k += static_cast<char>(static_cast<uint16_t>(count) >> 8);
    for (const auto& s : slots) k += s;
    return k + filler_after;
}

std::string slot_in(const std::string& kernel_bytes, size_t index)
{
    // Skips the filler, the 14-character default marker and the 2-byte count: slot 0 starts at
    // 528, slot 1 at 544. A marker of another length would shift this.
    return kernel_bytes.substr(filler_before.size() + 14 + 2 + 16 * index, 16);
}

std::string run_on_simulated_pc(const std::string& machine, const std::string& args, const std::string& kernel_bytes,
                                const std::string& keys, int* status, const std::string& wanted_file,
                                std::string* wanted)
{
    std::string folder = (fs::temp_directory_path() / "pmconf-sim-XXXXXX").string();
    // mkdtemp fills in the X's in place. On failure, *status and *wanted are left untouched.
    if (mkdtemp(folder.data()) == nullptr) return "";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // command starts.
    std::ofstream(folder + "/PMCORE.EXE", std::ios::binary) << kernel_bytes;
    std::ofstream(folder + "/keys", std::ios::binary) << keys;
    // args is unquoted so that the shell splits it into words. A run still going after 60 seconds
    // is terminated, and killed 5 seconds later.
    std::string command = "cd '" + folder + "' && PMCONF_MACHINE=" + machine + " timeout -k 5 60 '" +
                          std::string(HOST_PMCONF) + "' " + args + " <keys >out 2>&1";
    int ended = std::system(command.c_str());
    if (status) *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
    std::ifstream in(folder + "/out", std::ios::binary);
    std::string out((std::istreambuf_iterator<char>(in)), {});
    if (wanted != nullptr) {
        std::ifstream file(folder + "/" + wanted_file, std::ios::binary);
        *wanted = std::string((std::istreambuf_iterator<char>(file)), {});
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return out;
}

bool host_pmconf_built() { return access(HOST_PMCONF, X_OK) == 0; }

std::string comparable(std::string text, uint32_t checksum)
{
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    for (const char* format : {"%08X", "%x"}) {
        // The padded form goes first: for 0x1234, replacing "1234" first would leave the zeros of
        // "00001234" behind.
        std::string sum = hex(checksum, format);
        for (size_t at; (at = out.find(sum)) != std::string::npos;) out.replace(at, sum.size(), "<checksum>");
    }
    const std::string timing = "Protected mode switch time: ";
    if (size_t at = out.find(timing); at != std::string::npos)
        out.replace(at + timing.size(), out.find(" usec", at) - at - timing.size(), "<n>");
    return out;
}

}  // namespace dostest
