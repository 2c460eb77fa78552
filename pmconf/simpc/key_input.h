// The keyboard as DOS reads it. From a terminal: the type-ahead can be emptied
// and a key is read raw; from a pipe or a file: the next byte, nothing flushed,
// so that scripted runs can feed their keys on standard input.
#pragma once

#include <cstdint>

namespace simpc {

class KeyInput {
public:
    static constexpr int end_of_input = -1;
    static constexpr uint8_t ctrl_c = 0x03;

    explicit KeyInput(int fd);

    bool from_terminal() const { return terminal_; }
    // One key, or end_of_input. With `flush`, keys typed ahead on a terminal are dropped first.
    int read_key(bool flush);
    // One line up to its end (CR, LF or CR LF, not stored); at most `capacity`
    // bytes are kept, the rest of the line is dropped. Returns the count kept,
    // or end_of_input when the input ended before any byte of the line.
    int read_line(uint8_t* text, unsigned capacity, bool& saw_ctrl_c);

private:
    int read_byte();
    int fd_;
    bool terminal_;
    // A line from a pipe or file ended in CR: an LF right behind it belongs to
    // that line end. It is dropped when the next read comes, not looked for at
    // once, since waiting for it could stall a script that waits for output.
    bool drop_lf_ = false;
};

}  // namespace simpc
