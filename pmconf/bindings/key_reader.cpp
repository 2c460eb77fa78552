// The rule of redirected keys and lines, shared by the simulated PC and DOS.
#include "bindings/key_reader.h"

namespace pmconf {

// Only one LF is dropped: in CR LF LF the second one ends an empty line.
int KeyReader::next(KeySource& keys)
{
    int c = keys.next_byte();
    if (drop_lf_ && c == '\n') c = keys.next_byte();
    drop_lf_ = false;
    return c;
}

KeyRead KeyReader::read_key(KeySource& keys, uint8_t& key)
{
    int c = next(keys);
    if (c == KeySource::end_of_keys) return KeyRead::keys_ended;
    key = static_cast<uint8_t>(c);
    return c == key_ctrl_c ? KeyRead::ctrl_c : KeyRead::taken;
}

KeyRead KeyReader::read_line(KeySource& keys, uint8_t* buffer)
{
    const unsigned capacity = buffer[0];
    unsigned kept = 0;
    buffer[1] = 0;
    // Returns before any read, so a pending LF drop stays pending for the next call.
    if (capacity == 0) return KeyRead::taken;
    for (bool any = false;; any = true) {
        int c = next(keys);
        if (c == KeySource::end_of_keys) {
            if (!any) return KeyRead::keys_ended;
            break;
        }
        if (c == key_ctrl_c) return KeyRead::ctrl_c;
        if (c == '\r' || c == '\n') {
            drop_lf_ = c == '\r';
            break;
        }
        // One place is reserved for the carriage return: capacity 4 keeps "abc" of "abcde", sets
        // the count to 3 and puts the CR in buffer[5]. The buffer therefore needs capacity + 2
        // bytes.
        if (kept + 1 < capacity) {
            buffer[2 + kept++] = static_cast<uint8_t>(c);
            buffer[1] = static_cast<uint8_t>(kept);
        }
    }
    buffer[2 + kept] = '\r';
    return KeyRead::taken;
}

}  // namespace pmconf
