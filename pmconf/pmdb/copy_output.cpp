// The merged copy file, written whole or not at all.
#include "pmdb/copy_output.h"

#include <cerrno>
#include <cstring>

#include "driver/db_copy_format.h"
#include "platform/files/replacement_file.h"

namespace pmdb {

namespace {

void write_records(std::FILE* out, const Merge& merge)
{
    // A machine without any comment still gets its (empty) comment line.
    for (const MergedRecord& r : merge.records) {
        for (size_t i = 0; i + 1 < r.comments.size(); ++i) pmconf::write_db_comment_line(out, r.comments[i]->c_str());
        pmconf::write_db_record(out, r.comments.empty() ? "" : r.comments.back()->c_str(), r.winner->entry, false);
    }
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
        write_records(stdout, merge);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail(err, "standard output", std::strerror(errno));
        return true;
    }

    platform::ReplacementFile file;
    std::string error;
    if (file.open(path, error) != platform::TargetStatus::usable) return fail(err, path, error);
    write_records(file.stream(), merge);
    if (!file.commit(error)) return fail(err, path, error);
    return true;
}

}  // namespace pmdb
