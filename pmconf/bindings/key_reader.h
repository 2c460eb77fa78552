// Keys and lines of DOS's console input taken byte by byte from a stream of keys
// (a redirected standard input, or the bytes a terminal delivers): the one rule
// both machine bindings follow for how a line ends, what of it is kept, and where
// a Ctrl-C or the end of the keys breaks the program off.
#pragma once

#include <stdint.h>

namespace pmconf {

// Where the keys come from: the next byte, or end_of_keys once there are no more.
class KeySource {
public:
    static constexpr int end_of_keys = -1;
    virtual int next_byte() = 0;

protected:
    ~KeySource() = default;
};

constexpr uint8_t key_ctrl_c = 0x03;

// The exit status of a run broken off at a key or line read, by a Ctrl-C among
// the keys or by their end: the same on every build.
constexpr uint8_t status_break = 130;

enum class KeyRead : uint8_t {
    taken,       // a key, or a line with its end
    ctrl_c,      // a Ctrl-C: the program breaks off
    keys_ended,  // the keys ended before the key, or before the line's first byte
};

class KeyReader {
public:
    constexpr KeyReader() = default;

    // One key: the next byte. A Ctrl-C or the end of the keys breaks.
    KeyRead read_key(KeySource& keys, uint8_t& key);

    // One line as DOS's buffered input stores it: buffer[0] is the capacity (the
    // characters and the carriage return), buffer[1] receives the count of
    // characters kept, buffer[2] on the characters. A line ends in CR, LF or CR LF;
    // characters beyond capacity - 1 are dropped up to the line's end; bytes are
    // kept as they are (no line editing: a terminal edits its lines itself).
    // - taken: a carriage return stands behind the characters. A last line
    //   without its end is taken too; the next read then meets the end.
    // - ctrl_c: the characters kept before the Ctrl-C are in the buffer, no CR.
    // - keys_ended: no byte of the line came; buffer[1] is 0.
    // A capacity of 0 takes no byte at all: taken, with buffer[1] = 0 and no CR.
    KeyRead read_line(KeySource& keys, uint8_t* buffer);

private:
    int next(KeySource& keys);

    // The last line ended in CR: an LF right behind it belongs to that line end.
    // It is dropped when the next read comes, not looked for at once, since
    // waiting for it could stall a script that waits for the prompt first.
    bool drop_lf_ = false;
};

}  // namespace pmconf
