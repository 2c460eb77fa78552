// Rows and the temporary name of the screen file.
#include "graphics/graphlib/screen_file.h"

namespace graphics::screen_file {

void encode_row(const uint8_t* colours, const Rgb* shown, uint8_t* rgb)
{
    for (int x = 0; x < screen_width; ++x) {
        const Rgb& c = shown[colours[x] & 0x0F];
        *rgb++ = c.r;
        *rgb++ = c.g;
        *rgb++ = c.b;
    }
}

bool temporary_name(const char* path, char* out, size_t size)
{
    // The last component starts after the last folder separator or drive colon;
    // its extension at its last dot.
    size_t length = 0, name_start = 0;
    for (; path[length]; ++length)
        if (path[length] == '\\' || path[length] == '/' || path[length] == ':') name_start = length + 1;
    size_t stem_end = length;
    for (size_t i = name_start; i < length; ++i)
        if (path[i] == '.') stem_end = i;

    const bool own_is_temporary = length - stem_end == 4 && path[stem_end + 1] == '$' && path[stem_end + 2] == '$' &&
                                  path[stem_end + 3] == '$';
    const char* extension = own_is_temporary ? ".$$0" : ".$$$";
    if (stem_end == name_start || stem_end + 5 > size) return false;
    for (size_t i = 0; i < stem_end; ++i) out[i] = path[i];
    for (size_t i = 0; i < 5; ++i) out[stem_end + i] = extension[i];
    return true;
}

}  // namespace graphics::screen_file
