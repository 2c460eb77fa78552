// The names under which a file a user owns is replaced on DOS, which renames
// only onto a free name: the new file NAME.$NN and the old file's backup
// NAME.~NN (8.3 names), the same NN for both. Free of DOS calls, so that the
// host tests check the names too.
#pragma once

#include <stddef.h>

namespace dos {

// The numbers NN that a replacement tries, from 00 up.
constexpr int pair_count = 100;

// `target` with its extension (after the last dot of its last component)
// replaced by `mark` and the two digits of `number`, into `out` of `size`
// bytes. False, and `out` untouched, when it does not fit with its zero byte
// or the last component has no name before its extension.
inline bool pair_name(const char* target, char mark, int number, char* out, size_t size)
{
    size_t length = 0, name_start = 0, dot = 0;
    bool has_dot = false;
    for (; target[length] != '\0'; ++length) {
        const char c = target[length];
        if (c == '\\' || c == '/' || c == ':') {
            name_start = length + 1;
            has_dot = false;
        } else if (c == '.') {
            dot = length;
            has_dot = true;
        }
    }
    const size_t stem_end = has_dot ? dot : length;
    if (stem_end == name_start || stem_end + 5 > size || number < 0 || number >= pair_count) return false;
    for (size_t i = 0; i < stem_end; ++i) out[i] = target[i];
    out[stem_end] = '.';
    out[stem_end + 1] = mark;
    out[stem_end + 2] = static_cast<char>('0' + number / 10);
    out[stem_end + 3] = static_cast<char>('0' + number % 10);
    out[stem_end + 4] = '\0';
    return true;
}

}  // namespace dos
