// Rows of the screen file.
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

}  // namespace graphics::screen_file
