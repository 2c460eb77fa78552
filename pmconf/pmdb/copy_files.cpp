// Reading and checking the copy files.
#include "pmdb/copy_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "driver/db_copy_format.h"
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

char* InputBytes::grow(size_t more)
{
    if (size_ + more > capacity_) {
        size_t capacity = capacity_ == 0 ? more : capacity_;
        while (capacity < size_ + more) capacity *= 2;
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }
    char* at = data_.get() + size_;
    size_ += more;
    return at;
}

namespace {

// Why an input could not be taken whole.
struct ReadFault {
    long line = 0;     // of the line where a limit was passed
    std::string what;  // empty: the system's error (errno)
};

// Follows the lines of what is read, block by block, against the limits.
class LineWatch {
public:
    explicit LineWatch(const InputLimits& limits) : limits_(limits) {}

    // Looks at bytes [from, to) of the input; false, with fault filled, once a
    // limit is passed.
    bool look(const InputBytes& bytes, size_t from, ReadFault& fault)
    {
        const char* data = bytes.data();
        for (size_t at = from; at < bytes.size();) {
            const void* found = std::memchr(data + at, '\n', bytes.size() - at);
            const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - data) : bytes.size();
            // The line without its line end (a CR before the LF belongs to it).
            size_t length = end - line_start_;
            if (found && length > 0 && data[end - 1] == '\r') --length;
            if (length > limits_.line_bytes + (found ? 0 : 1)) {
                fault = {line_, "a line longer than " + std::to_string(limits_.line_bytes) + " bytes"};
                return false;
            }
            if (!found) break;
            ++line_;
            line_start_ = end + 1;
            at = end + 1;
        }
        if (bytes.size() > limits_.input_bytes) {
            // Never more than one byte over is read: the line of that last byte.
            const long line = bytes.back() == '\n' ? line_ - 1 : line_;
            fault = {line, "more than " + std::to_string(limits_.input_bytes) + " bytes in one input"};
            return false;
        }
        return true;
    }

    // At the end of the input: a last line without a line end has no carriage
    // return of a line end either.
    bool finish(const InputBytes& bytes, ReadFault& fault)
    {
        if (bytes.size() - line_start_ <= limits_.line_bytes) return true;
        fault = {line_, "a line longer than " + std::to_string(limits_.line_bytes) + " bytes"};
        return false;
    }

private:
    const InputLimits& limits_;
    long line_ = 1;
    size_t line_start_ = 0;
};

// The whole file into bytes (reused from file to file); false with the fault.
bool read_whole(const std::string& name, InputBytes& bytes, const InputLimits& limits, ReadFault& fault)
{
    fault = {};
    int fd = name == "-" ? dup(STDIN_FILENO) : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool measured = fstat(fd, &info) == 0;
    if (measured && S_ISDIR(info.st_mode)) {
        close(fd);
        errno = EISDIR;
        return false;
    }
    bytes.clear();
    LineWatch watch(limits);
    // One read for a plain file (and one more that finds its end); a pipe is
    // read in blocks. Never more than one byte over the limit.
    const size_t most = limits.input_bytes + 1;
    size_t want = measured && info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 65536;
    for (;;) {
        size_t used = bytes.size();
        want = std::min(want, most - used);
        char* room = bytes.grow(want);
        ssize_t got = read(fd, room, want);
        if (got < 0) {
            bytes.cut_to(used);
            if (errno == EINTR) continue;
            int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        bytes.cut_to(used + static_cast<size_t>(got));
        if (!watch.look(bytes, used, fault)) {
            close(fd);
            return false;
        }
        if (got == 0) {
            close(fd);
            return watch.finish(bytes, fault);
        }
        want = 65536;
    }
}

void report_read_fault(std::FILE* err, const std::string& name, const ReadFault& fault)
{
    if (!fault.what.empty())
        std::fprintf(err, "pmdb: %s:%ld: %s\n", name.c_str(), fault.line, fault.what.c_str());
    else
        std::fprintf(err, "pmdb: cannot read %s: %s\n", name.c_str(), std::strerror(errno));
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

    // The form, and where the line leaves it.
    void bad_entry(long line, const char* text, size_t length) override
    {
        char why[160];
        pmconf::explain_db_entry(text, length, why, sizeof why);
        const std::string said = std::string(pmconf::db_copy_fault_text(pmconf::DbCopyFault::bad_entry_line)) + ": " +
                                 why;
        report(line, said.c_str());
    }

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

bool read_copy_files(const std::vector<std::string>& names, CopySet& set, std::FILE* err, const InputLimits& limits)
{
    bool clean = true;
    set.contents.reserve(set.contents.size() + names.size());
    for (const std::string& name : names) {
        auto index = static_cast<uint32_t>(set.files.size());
        set.files.push_back(name);
        InputBytes& bytes = set.contents.emplace_back();
        ReadFault fault;
        if (!read_whole(name, bytes, limits, fault)) {
            report_read_fault(err, name, fault);
            clean = false;
            continue;
        }
        // Records of about 100 bytes each: room for a large file's at once, and
        // still the vector's own doubling from file to file.
        const size_t expected = set.records.size() + bytes.size() / 128;
        if (expected > set.records.capacity()) set.records.reserve(std::max(expected, 2 * set.records.capacity()));
        Collector collector(set, index, err);
        pmconf::read_db_copy(bytes.data(), bytes.size(), collector);
        clean = collector.clean() && clean;
    }
    return clean;
}

bool read_name_list(const std::string& list, std::vector<std::string>& names, std::FILE* err, const InputLimits& limits)
{
    InputBytes bytes;
    ReadFault fault;
    if (!read_whole(list, bytes, limits, fault)) {
        report_read_fault(err, list, fault);
        return false;
    }
    const std::string_view text(bytes.data(), bytes.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        size_t length = end - at;
        if (length > 0 && text[at + length - 1] == '\r') --length;
        if (length > 0) names.emplace_back(text.substr(at, length));
        at = end + 1;
    }
    return true;
}

}  // namespace pmdb
