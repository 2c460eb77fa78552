// Reading and checking the copy files.
#include "pmdb/copy_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/db_copy_reader.h"
#include "pmdb/entry_check.h"

namespace pmdb {

// Loads copy files into a CopySet, keeping for each record the file index and line that source
// turns into a readable position. read_copy_files reads each file whole, then has read_db_copy
// drive a Collector, which stores sound records and reports the others. Faults do not stop the
// reading, so one run can report those of several files. read_name_list uses the same whole-file
// reader to split a list into names.
std::string CopySet::source(const SourcedRecord& record) const
{
    return files[record.file] + ":" + std::to_string(record.line);
}

namespace {

// The whole file into bytes (reused from file to file); false with errno set.
bool read_whole(const std::string& name, std::string& bytes)
{
    // Standard input is duplicated so that the close below ends only the copy and leaves the
    // original descriptor open.
    int fd = name == "-" ? dup(STDIN_FILENO) : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool measured = fstat(fd, &info) == 0;
    // Opening a directory for reading can succeed, so it is turned away here with a fitting errno.
    if (measured && S_ISDIR(info.st_mode)) {
        close(fd);
        errno = EISDIR;
        return false;
    }
    bytes.clear();
    // One read for a plain file (and one more that finds its end); a pipe is
    // read in blocks.
    size_t want = measured && info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 65536;
    for (;;) {
        size_t used = bytes.size();
        bytes.resize(used + want);
        ssize_t got = read(fd, bytes.data() + used, want);
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(used);
                continue;
            }
            // close may change errno, which the callers print, so the read error is saved across
            // it.
            int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        // Trims the buffer to what arrived. A 1000-byte file asks for 1001, gets 1000, and the
        // next read returns 0 and ends the loop.
        bytes.resize(used + static_cast<size_t>(got));
        if (got == 0) break;
        want = 65536;
    }
    close(fd);
    return true;
}

class Collector final : public pmconf::DbCopyVisitor {
public:
    Collector(CopySet& set, uint32_t file, std::FILE* err) : set_(set), file_(file), err_(err) {}

    void record(const pmconf::DbCopyRecord& r) override
    {
        std::string why = entry_fault(r.entry);
        // A faulty record is reported and dropped, and the collector is no longer clean.
        if (!why.empty()) {
            report(r.entry_line, why.c_str());
            return;
        }
        SourcedRecord kept{r.entry, {}, file_, r.entry_line};
        const char* at = r.comments;
        const char* comment;
        size_t length;
        while (pmconf::next_comment(at, r.comments + r.comments_size, comment, length))
            kept.comments.emplace_back(comment, length);
        set_.records.push_back(std::move(kept));
    }

    void fault(long line, pmconf::DbCopyFault fault) override { report(line, pmconf::db_copy_fault_text(fault)); }

    bool clean() const { return clean_; }

private:
    void report(long line, const char* why)
    {
        std::fprintf(err_, "pmdb: %s:%ld: %s\n", set_.files[file_].c_str(), line, why);
        clean_ = false;
    }

    CopySet& set_;
    uint32_t file_;
    std::FILE* err_;
    bool clean_ = true;
};

}  // namespace

bool read_copy_files(const std::vector<std::string>& names, CopySet& set, std::FILE* err)
{
    bool clean = true;
    std::string bytes;
    for (const std::string& name : names) {
        auto index = static_cast<uint32_t>(set.files.size());
        // The name must be in the set before the Collector runs, because its reports look it up by
        // index.
        set.files.push_back(name);
        if (!read_whole(name, bytes)) {
            std::fprintf(err, "pmdb: cannot read %s: %s\n", name.c_str(), std::strerror(errno));
            clean = false;
            continue;
        }
        Collector collector(set, index, err);
        pmconf::read_db_copy(bytes.data(), bytes.size(), collector);
        clean = collector.clean() && clean;
    }
    return clean;
}

bool read_name_list(const std::string& list, std::vector<std::string>& names, std::FILE* err)
{
    std::string bytes;
    if (!read_whole(list, bytes)) {
        std::fprintf(err, "pmdb: cannot read %s: %s\n", list.c_str(), std::strerror(errno));
        return false;
    }
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        size_t length = end - at;
        // For "a.DB", CR, LF the length is 5 and drops to 4; a line holding only CR drops to 0 and
        // is skipped.
        if (length > 0 && bytes[at + length - 1] == '\r') --length;
        if (length > 0) names.emplace_back(bytes, at, length);
        // Without a final newline this lands one past the size, which also ends the loop.
        at = end + 1;
    }
    return true;
}

}  // namespace pmdb
