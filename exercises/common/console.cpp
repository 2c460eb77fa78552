// Console output, screen clearing and the line and number reads of the exercises.
#include "common/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/console_state.h"

namespace exercises {
namespace detail {
namespace {

// Longest piece taken from standard input in one go when it is not a terminal.
constexpr std::size_t piece_limit = 4096;

// Reads the next piece of typed input from standard input and appends its code
// page 852 form. A terminal gives a whole line per read; any other input is read
// a byte at a time up to the line end, so that nothing beyond the current line is
// taken from the descriptor (the key wait reads there too).
bool fetch_typed(Cp852Codec& codec, std::string& out)
{
    flush_output();
    char piece[piece_limit];
    std::size_t length = 0;
    const bool terminal = isatty(STDIN_FILENO) == 1;
    bool ended = false;
    while (length < sizeof piece) {
        const std::size_t want = terminal ? sizeof piece - length : 1;
        const ssize_t got = ::read(STDIN_FILENO, piece + length, want);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        length += static_cast<std::size_t>(got);
        if (terminal || piece[length - 1] == '\n') break;
    }
    codec.decode(std::string_view(piece, length), out);
    if (ended) codec.finish(out);
    return !ended;
}

}  // namespace

ConsoleState::ConsoleState()
    : codec(Cp852Codec::terminal_charset_from_environment()),
      input([this](std::string& out) { return fetch_typed(codec, out); })
{
    // Fully buffered on a terminal too: what a program prints shows when a read or
    // a key wait flushes it, so the text before a key wait appears only once the
    // terminal is in raw mode, and a key pressed as soon as it shows is not echoed.
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}

ConsoleState& console_state()
{
    static ConsoleState state;
    return state;
}

void flush_output()
{
    console_state();  // standard output gets its buffering before its first use
    std::fflush(stdout);
}

}  // namespace detail

void clear_screen()
{
    detail::flush_output();
    if (isatty(STDOUT_FILENO) != 1) return;
    static constexpr char home_and_clear[] = "\x1b[H\x1b[2J";
    std::fwrite(home_and_clear, 1, sizeof home_and_clear - 1, stdout);
    std::fflush(stdout);
}

int print(const char* format, ...)
{
    char small[1024];
    std::va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) return length;
    if (static_cast<std::size_t>(length) < sizeof small) {
        write_text(small, static_cast<std::size_t>(length));
        return length;
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    write_text(large.data(), static_cast<std::size_t>(length));
    return length;
}

void write_text(const char* text, std::size_t length)
{
    const auto& codec = detail::console_state().codec;
    if (codec.raw()) {
        std::fwrite(text, 1, length, stdout);
        return;
    }
    const std::string converted = codec.to_terminal(std::string_view(text, length));
    std::fwrite(converted.data(), 1, converted.size(), stdout);
}

std::string terminal_spelling(std::string_view cp852) { return detail::console_state().codec.to_terminal(cp852); }

bool read_line(char* buf, std::size_t size)
{
    detail::flush_output();
    return detail::console_state().input.read_line(buf, size);
}

int read_int(std::int16_t& value)
{
    detail::flush_output();
    return detail::console_state().input.read_int(value);
}

int read_float(float& value)
{
    detail::flush_output();
    return detail::console_state().input.read_float(value);
}

void drop_line() { detail::console_state().input.drop_line(); }

int read_char()
{
    detail::flush_output();
    return detail::console_state().input.get();
}

int peek_char()
{
    detail::flush_output();
    return detail::console_state().input.peek();
}

bool input_ended() { return detail::console_state().input.ended(); }

}  // namespace exercises
