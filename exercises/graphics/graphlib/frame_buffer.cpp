// Reading the memory screen back.
#include "graphics/graphlib/frame_buffer.h"

namespace graphics {

std::uint8_t FrameBuffer::at(int x, int y) const
{
    return on_screen(x, y) ? pixels_[static_cast<std::size_t>(y) * screen_width + static_cast<std::size_t>(x)] : 0;
}

}  // namespace graphics
