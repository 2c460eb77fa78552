// The console's typed input not yet taken by a read, and the reads that parse it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace exercises {

// Typed input in code page 852, fetched a line at a time from a source and taken
// by the whole-line and number reads in the order it was typed. What a read does
// not take stays pending for the next one.
class PendingInput {
public:
    // Appends the next piece of input (normally up to and including a line end) to
    // the string; false at end of input.
    using Source = std::function<bool(std::string&)>;

    explicit PendingInput(Source source) : source_(std::move(source)) {}

    // The byte `offset` places ahead of the next one, fetching as needed; -1 when
    // the input ends before it.
    int peek(std::size_t offset = 0);
    // Takes the next byte; -1 at end of input.
    int get();
    // Takes count bytes (which peek has already fetched).
    void take(std::size_t count);

    // See exercises::read_line.
    bool read_line(char* buf, std::size_t size);
    // Drops what is pending up to and including the next line end.
    void drop_line();
    // See exercises::read_int and exercises::read_float.
    int read_int(std::int16_t& value);
    int read_float(float& value);

    // Bytes already fetched and not yet taken.
    std::size_t buffered() const { return data_.size() - pos_; }
    bool ended() const { return ended_; }
    // The input is known to have ended elsewhere (the key wait met its end): what is
    // buffered stays readable, nothing more is fetched.
    void mark_ended() { ended_ = true; }

private:
    bool fetch();
    // Skips blanks and line ends; false at end of input.
    bool skip_space();

    Source source_;
    std::string data_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

}  // namespace exercises
