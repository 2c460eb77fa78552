// Fuzzes the copy-file reader: on any bytes it reports records and faults with
// line numbers that grow, comments inside the bytes, and records that, written
// again by the writer, read back as the same records without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/db_copy_format.h"
#include "driver/db_copy_reader.h"

namespace {

// Runs the reader twice with the writer in between. In the first pass Collect checks where each
// record lies and keeps a copy; the copies go to a memory stream, whose text the second pass
// reads, and both collections must match. A broken rule traps, which ends the run as a crash.
// Faults in the first pass are accepted, since the input is arbitrary.
struct Kept {
    pmconf::MachineEntry entry;
    std::vector<std::string> comments;
    bool with_header;
};

class Collect final : public pmconf::DbCopyVisitor {
public:
    Collect(const char* begin, size_t size) : begin_(begin), size_(size) {}

    void record(const pmconf::DbCopyRecord& r) override
    {
        if (r.comments < begin_ || r.comments + r.comments_size > begin_ + size_ || r.entry_line <= r.comment_line ||
            r.comment_line <= last_line_)
            __builtin_trap();
        last_line_ = r.entry_line;
        Kept k{r.entry, {}, r.with_header};
        const char* at = r.comments;
        const char* comment;
        size_t length;
        while (pmconf::next_comment(at, r.comments + r.comments_size, comment, length))
            k.comments.emplace_back(comment, length);
        if (static_cast<long>(k.comments.size()) != r.entry_line - r.comment_line) __builtin_trap();
        kept.push_back(std::move(k));
    }
    void fault(long line, pmconf::DbCopyFault) override
    {
        if (line < 1) __builtin_trap();
        ++faults;
    }

    std::vector<Kept> kept;
    int faults = 0;

private:
    const char* begin_;
    size_t size_;
    long last_line_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    Collect first(bytes, size);
    pmconf::read_db_copy(bytes, size, first);

    char* written = nullptr;
    size_t written_size = 0;
    std::FILE* out = open_memstream(&written, &written_size);
    for (const Kept& k : first.kept) {
        if (k.with_header) pmconf::write_db_header(out);
        for (size_t i = 0; i + 1 < k.comments.size(); ++i) pmconf::write_db_comment_line(out, k.comments[i].c_str());
        pmconf::write_db_record(out, k.comments.back().c_str(), k.entry, false);
    }
    // written and written_size are valid only once the stream is closed or flushed, so this comes
    // before the second pass.
    std::fclose(out);

    Collect second(written, written_size);
    pmconf::read_db_copy(written, written_size, second);
    if (second.faults != 0 || second.kept.size() != first.kept.size()) __builtin_trap();
    for (size_t i = 0; i < first.kept.size(); ++i) {
        const Kept& a = first.kept[i];
        const Kept& b = second.kept[i];
        // The entry is packed and has no padding, so comparing raw bytes compares just its fields.
        if (std::memcmp(&a.entry, &b.entry, sizeof a.entry) != 0 || a.comments != b.comments ||
            a.with_header != b.with_header)
            __builtin_trap();
    }
    std::free(written);
    return 0;
}
