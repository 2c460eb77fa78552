// The key wait: one key press from the terminal in raw mode, or one key's bytes
// of standard input when there is no terminal.
#include "common/console.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "common/console_state.h"
#include "platform/terminal/terminal_mode.h"

namespace exercises {
namespace {

constexpr unsigned char escape = 0x1B;
// The bytes of one key press arrive together; a pause this long ends the key.
constexpr int key_pause_ms = 50;
// No escape sequence or character of a terminal set is longer.
constexpr std::size_t longest_key = 16;

// One byte from fd; -1 at end of input or on an error. With a pause limit, also
// -1 when nothing arrives within it.
int read_byte(int fd, int pause_ms = -1)
{
    for (;;) {
        if (pause_ms >= 0) {
            pollfd ready{fd, POLLIN, 0};
            const int polled = poll(&ready, 1, pause_ms);
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return -1;
        }
        unsigned char byte = 0;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        return got == 1 ? byte : -1;
    }
}

// Reads the rest of one key after its first byte and returns the key's code
// page 852 byte: an escape sequence (arrow and function keys) counts as the
// escape key, a character of several bytes as that one character.
int finish_key(int fd, int first, bool terminal)
{
    auto& codec = detail::console_state().codec;
    const int pause = terminal ? key_pause_ms : -1;
    if (first == escape) {
        if (!terminal) return escape;  // in a stream an escape is just that byte
        const int second = read_byte(fd, pause);
        if (second == '[' || second == 'O') {
            for (std::size_t n = 2; n < longest_key; ++n) {
                const int next = read_byte(fd, pause);
                // A control sequence ends with a byte from @ to ~; SS3 after one byte.
                if (next < 0 || second == 'O' || (next >= 0x40 && next <= 0x7E)) break;
            }
        }
        return escape;
    }
    std::string bytes(1, static_cast<char>(first));
    unsigned char cp852 = 0;
    for (;;) {
        switch (codec.scan_character(bytes, cp852)) {
        case Cp852Codec::Scan::complete: return cp852;
        case Cp852Codec::Scan::invalid: return static_cast<unsigned char>(replacement_char);
        case Cp852Codec::Scan::incomplete: break;
        }
        const int next = bytes.size() < longest_key ? read_byte(fd, pause) : -1;
        if (next < 0) return static_cast<unsigned char>(replacement_char);
        bytes += static_cast<char>(next);
    }
}

// The key wait without a terminal: the next key's bytes on standard input's
// descriptor, after the line that the reads hold pending.
int wait_key_on_stream()
{
    detail::flush_output();
    auto& input = detail::console_state().input;
    if (input.ended()) return -1;
    const int first = read_byte(STDIN_FILENO);
    if (first < 0) {
        input.mark_ended();
        return -1;
    }
    return finish_key(STDIN_FILENO, first, false);
}

// The key wait on the terminal fd; nothing when it cannot take keys one by one.
std::optional<int> wait_key_on_terminal(int fd)
{
    platform::TerminalMode keys(fd);
    if (!keys.active()) return std::nullopt;
    // The text before the key wait shows only now that echo is off, so a key
    // pressed as soon as it appears is not echoed.
    detail::flush_output();
    const int first = read_byte(fd);
    return first < 0 ? -1 : finish_key(fd, first, true);
}

}  // namespace

int wait_key()
{
    if (isatty(STDIN_FILENO) != 1) return wait_key_on_stream();

    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const bool own_fd = fd >= 0;
    if (!own_fd) fd = STDIN_FILENO;
    const std::optional<int> key = wait_key_on_terminal(fd);
    if (own_fd) ::close(fd);
    return key ? *key : wait_key_on_stream();
}

}  // namespace exercises
