// The merged copy file, written whole or not at all.
#include "pmdb/copy_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/db_copy_format.h"

namespace pmdb {

namespace {

// Writes the merged records either straight to standard output or into a temporary file that takes
// the target's name at the end. write_merged_copy picks the way, write_records produces the same
// content for both, and fail words the message from errno, so errno must still hold the cause when
// it is called.
void write_records(std::FILE* out, const Merge& merge)
{
    // A machine without any comment still gets its (empty) comment line.
    for (const MergedRecord& r : merge.records) {
        // Writes all comments but the last, which goes out with the record itself; i + 1 keeps an
        // empty list from wrapping below zero.
        for (size_t i = 0; i + 1 < r.comments.size(); ++i) pmconf::write_db_comment_line(out, r.comments[i]->c_str());
        pmconf::write_db_record(out, r.comments.empty() ? "" : r.comments.back()->c_str(), r.winner->entry, false);
    }
}

bool fail(std::FILE* err, const std::string& what, const std::string& path)
{
    std::fprintf(err, "pmdb: cannot %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
    return false;
}

}  // namespace

bool write_merged_copy(const std::string& path, const Merge& merge, std::FILE* err)
{
    if (path.empty()) {
        write_records(stdout, merge);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail(err, "write", "standard output");
        return true;
    }

    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return fail(err, "create a file beside", path);
    // A new file gets the permissions any new file of the user gets.
    mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives mode
    // 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* out = fdopen(fd, "wb");
    if (out == nullptr) {
        close(fd);
        unlink(temporary.c_str());
        return fail(err, "write", temporary);
    }
    write_records(out, merge);
    bool ok = std::fflush(out) == 0 && !std::ferror(out) && fsync(fd) == 0;
    int error = errno;
    // fclose stands first so that the stream is closed even when ok is already false.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        unlink(temporary.c_str());
        errno = error;
        return fail(err, "write", temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        unlink(temporary.c_str());
        errno = error;
        return fail(err, "replace", path);
    }
    return true;
}

}  // namespace pmdb
