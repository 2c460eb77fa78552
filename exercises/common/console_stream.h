// The standard console streams std::cin and std::cout over the console layer.
//
// While a ConsoleStreams object lives, std::cout writes its code page 852 bytes
// through write_text and std::cin takes its characters from the console's pending
// input, so the streams convert at the terminal boundary like every other console
// read and write, and share the input with them. std::cin stays tied to
// std::cout: pending output is flushed before every read. A key wait is no
// stream read: flush std::cout before it.
#pragma once

#include <cstddef>
#include <streambuf>

namespace exercises {

// Characters of the pending input, one at a time: what an extraction does not
// take stays pending for the next read of either kind.
class ConsoleInBuf : public std::streambuf {
protected:
    int_type underflow() override;
    int_type uflow() override;
};

// Bytes for standard output, handed to write_text when the stream flushes.
class ConsoleOutBuf : public std::streambuf {
public:
    ConsoleOutBuf();

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    char buffer_[1024];
};

// Installs both buffers into std::cin and std::cout; the destructor flushes and
// gives the streams their own buffers back.
class ConsoleStreams {
public:
    ConsoleStreams();
    ~ConsoleStreams();
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;

private:
    ConsoleInBuf in_;
    ConsoleOutBuf out_;
    std::streambuf* saved_in_;
    std::streambuf* saved_out_;
};

}  // namespace exercises
