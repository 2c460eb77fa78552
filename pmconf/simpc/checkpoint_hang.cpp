// The checkpoint fault injection, on the record layout of the analysis.
#include "simpc/checkpoint_hang.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "analysis/checkpoint_file.h"
#include "analysis/state.h"
#include "simpc/format_text.h"

namespace simpc {

namespace {

// DOS names ignore case.
bool same_name(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    // Unequal lengths return early, which also keeps the loop inside both strings.
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

DosFileObserver hang_after_checkpoint(uint16_t count, std::string directory)
{
    // A checkpoint file written under its own name (no second file) counts at
    // its close after a write.
    auto written = std::make_shared<bool>(false);
    // The shared_ptr lets this const lambda change the flag, and copies of the observer keep
    // seeing the same one.
    return [count, directory, written](const DosFileEvent& e) -> std::string {
        using Call = DosFileEvent::Call;
        const std::string* placed = nullptr;
        bool checkpoint_handle = same_name(e.name, pmconf::checkpoint_file_name);
        if (e.call == Call::create && checkpoint_handle) *written = false;
        // A failed or zero-byte write leaves the flag alone, so opening and closing the file
        // without writing does not count.
        if (e.call == Call::write && checkpoint_handle && e.result > 0) *written = true;
        // Any rename target is taken here; the name test below drops the others.
        if (e.call == Call::rename && e.result == 0) placed = &e.new_name;
        if (e.call == Call::close && e.result == 0 && checkpoint_handle && *written) {
            *written = false;
            placed = &e.name;
        }
        if (!placed || !same_name(*placed, pmconf::checkpoint_file_name)) return {};
        std::ifstream in(directory + "/" + *placed, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        pmconf::AnalysisState record;
        // The size must match exactly before the copy, so a partial record is passed over.
        if (bytes.size() != sizeof record) return {};
        std::memcpy(&record, bytes.data(), sizeof record);
        // With count 3, the records numbered 1 and 2 pass without effect and the one holding 3
        // yields the hang reason.
        if (record.checkpoint_count != count) return {};
        return format(
            "fault injection (PMCONF_HANG_AFTER_CHECKPOINT=%u): the machine stopped right after "
            "checkpoint %u was written",
            count, count);
    };
}

}  // namespace simpc
