// Argument splitting of the DOS runtime (see cmdline.h).
#include "platform/dosrt/cmdline.h"

namespace dosrt {

int split_command_tail(const uint8_t* tail, char* storage, char** argv, int max_args)
{
    // Capping at 127 also bounds storage: one unbroken argument of 127 characters plus its zero
    // byte takes exactly 128.
    int length = tail[0] > 127 ? 127 : tail[0];
    const uint8_t* text = tail + 1;
    int count = 0;
    int i = 0;
    char* out = storage;
    while (i < length && text[i] != '\r') {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        // Further arguments are dropped silently; the count returned is then max_args, the same as
        // for an exact fit.
        if (count == max_args) break;
        argv[1 + count++] = out;
        while (i < length && text[i] != '\r' && text[i] != ' ' && text[i] != '\t')
            *out++ = static_cast<char>(text[i++]);
        *out++ = '\0';
    }
    return count;
}

}  // namespace dosrt
