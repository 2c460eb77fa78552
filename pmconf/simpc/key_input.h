// The keyboard as DOS reads it. From a terminal: the type-ahead can be emptied
// and a key is read raw; from a pipe or a file: the next byte, nothing flushed,
// so that scripted runs can feed their keys on standard input. How a line ends
// and where the keys break off is the rule both builds share (key_reader.h).
#pragma once

#include <cstdint>

#include "bindings/key_reader.h"

namespace simpc {

class KeyInput final : private pmconf::KeySource {
public:
    explicit KeyInput(int fd);

    bool from_terminal() const { return terminal_; }
    // One key. With `flush`, keys typed ahead on a terminal are dropped first.
    pmconf::KeyRead read_key(bool flush, uint8_t& key);
    // One line into DOS's buffered-input buffer (capacity in buffer[0]); a
    // terminal edits the line itself.
    pmconf::KeyRead read_line(uint8_t* buffer);

private:
    int next_byte() override;

    int fd_;
    bool terminal_;
    pmconf::KeyReader reader_;
};

}  // namespace simpc
