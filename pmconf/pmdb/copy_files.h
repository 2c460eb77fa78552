// The records of a set of copy files, each with the file and line it came from,
// read and checked as a whole before anything is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entry/machine_entry.h"

namespace pmdb {

struct SourcedRecord {
    pmconf::MachineEntry entry;
    std::vector<std::string_view> comments;  // as in the file, with a typed comment's carriage return
    uint32_t file;                           // index into CopySet::files
    long line;                               // of the db_entry line
};

// The bytes of one input, read whole into memory that is not cleared first.
class InputBytes {
public:
    const char* data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char back() const { return data_[size_ - 1]; }

    // Room for `more` bytes behind the ones held (size() grows by more).
    char* grow(size_t more);
    // Keeps only the first `size` bytes held.
    void cut_to(size_t size) { size_ = size; }
    void clear() { size_ = 0; }

private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

struct CopySet {
    std::vector<std::string> files;
    std::vector<InputBytes> contents;    // each file's bytes, which the records' comments point into
    std::vector<SourcedRecord> records;  // in the order of the files, then of their lines

    // "NAME:LINE" of a record.
    std::string source(const SourcedRecord& record) const;
};

// What one input may hold. pmconf's longest line is a comment of 80 characters
// behind "; " and a carriage return; a file of a million records is about 100 MB.
struct InputLimits {
    size_t line_bytes = 1024;                         // one line, without its line end
    size_t input_bytes = size_t{1024} * 1024 * 1024;  // one file or standard input
};

// Reads the named files in order into set. Every line that belongs to no record,
// every entry that the analysis cannot have written, every file that cannot be
// read and every input that holds more than the limits allow is reported to err
// ("pmdb: NAME:LINE: what", the line where the limit was passed); false when
// there was any. An input over a limit is read no further and gives no records.
bool read_copy_files(const std::vector<std::string>& names, CopySet& set, std::FILE* err,
                     const InputLimits& limits = {});

// The names listed in a file, one a line (CR LF or LF; empty lines passed over);
// "-" is standard input. false, reported to err, when it cannot be read or holds
// more than the limits allow.
bool read_name_list(const std::string& list, std::vector<std::string>& names, std::FILE* err,
                    const InputLimits& limits = {});

}  // namespace pmdb
