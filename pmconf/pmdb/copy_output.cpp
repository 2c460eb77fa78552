// The merged copy file, written whole or not at all.
#include "pmdb/copy_output.h"

#include <cerrno>
#include <cstring>

#include "driver/db_copy_format.h"
#include "platform/files/replacement_file.h"

namespace pmdb {

namespace {

// A comment line or an entry line into out.
void put_comment_line(std::string& out, std::string_view comment)
{
    out += pmconf::db_comment_lead;
    out += comment;
    out += pmconf::db_copy_line_end;
}

void put_entry_line(std::string& out, const pmconf::MachineEntry& entry)
{
    char line[pmconf::db_entry_line_size];
    pmconf::format_db_entry(entry, line, sizeof line);
    out += line;
    out += pmconf::db_copy_line_end;
}

// Each record as its comment lines and its entry line, written in blocks.
bool write_records(std::FILE* out, const Merge& merge)
{
    constexpr size_t block = size_t{1} << 20;
    std::string text;
    text.reserve(block + 4096);
    // The records' comments lie anywhere in memory: those a few records ahead are
    // fetched while these are written.
    constexpr size_t ahead = 8;
    const size_t count = merge.records.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + ahead < count) {
            const MergedRecord& later = merge.records[i + ahead];
            __builtin_prefetch(later.winner);
            if (!later.comments.empty()) __builtin_prefetch(later.comments.data());
            const MergedRecord& nearer = merge.records[i + ahead / 2];
            if (!nearer.comments.empty()) __builtin_prefetch(nearer.comments.back().data());
        }
        const MergedRecord& r = merge.records[i];
        // A machine without any comment still gets its (empty) comment line.
        if (r.comments.empty()) put_comment_line(text, {});
        for (std::string_view comment : r.comments) put_comment_line(text, comment);
        put_entry_line(text, r.winner->entry);
        if (text.size() >= block) {
            if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) return false;
            text.clear();
        }
    }
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

bool fail(std::FILE* err, const std::string& path, const std::string& reason)
{
    std::fprintf(err, "pmdb: cannot write %s: %s\n", path.c_str(), reason.c_str());
    return false;
}

}  // namespace

bool is_standard_output(const std::string& path) { return path.empty() || path == "-"; }

bool write_merged_copy(const std::string& path, const Merge& merge, std::FILE* err)
{
    if (is_standard_output(path)) {
        if (!write_records(stdout, merge) || std::fflush(stdout) != 0 || std::ferror(stdout))
            return fail(err, "standard output", std::strerror(errno));
        return true;
    }

    platform::ReplacementFile file;
    std::string error;
    if (file.open(path, error) != platform::TargetStatus::usable) return fail(err, path, error);
    if (!write_records(file.stream(), merge)) {
        const std::string reason = std::strerror(errno);
        return fail(err, path, reason);  // the new file goes with `file`
    }
    if (!file.commit(error)) return fail(err, path, error);
    return true;
}

}  // namespace pmdb
