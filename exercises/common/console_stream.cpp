// The standard console streams over the console layer's reads and writes.
#include "common/console_stream.h"

#include <iostream>

#include "common/console.h"

namespace exercises {

// Bridges the standard streams to the console layer. Reads peek or take one byte and set up no get
// area, so nothing is held back from the other console reads. Output collects in a fixed buffer
// that goes to write_text when it fills or is flushed.
ConsoleInBuf::int_type ConsoleInBuf::underflow()
{
    int c = peek_char();
    return c < 0 ? traits_type::eof() : traits_type::to_int_type(static_cast<char>(c));
}

ConsoleInBuf::int_type ConsoleInBuf::uflow()
{
    int c = read_char();
    return c < 0 ? traits_type::eof() : traits_type::to_int_type(static_cast<char>(c));
}

ConsoleOutBuf::ConsoleOutBuf() { setp(buffer_, buffer_ + sizeof buffer_); }

ConsoleOutBuf::int_type ConsoleOutBuf::overflow(int_type c)
{
    sync();
    // With eof there is no character to store, and not_eof reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int ConsoleOutBuf::sync()
{
    if (pptr() > pbase()) write_text(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_, buffer_ + sizeof buffer_);
    return 0;
}

ConsoleStreams::ConsoleStreams() : saved_in_(std::cin.rdbuf(&in_)), saved_out_(std::cout.rdbuf(&out_))
{
    std::cin.tie(&std::cout);
}

ConsoleStreams::~ConsoleStreams()
{
    // Must come before the buffers are swapped back, or text still in out_ would be lost.
    std::cout.flush();
    std::cin.rdbuf(saved_in_);
    std::cout.rdbuf(saved_out_);
}

}  // namespace exercises
