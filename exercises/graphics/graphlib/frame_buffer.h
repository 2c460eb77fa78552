// The screen's memory on Linux: 640 x 480 pixels of four-bit colour numbers,
// which the window and the PNG picture show.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/graphlib/pie_slice.h"
#include "graphics/graphlib/pixel_sink.h"

namespace graphics {

class FrameBuffer final : public PixelSink {
public:
    // Colour number 0 everywhere: the background colour.
    void clear() { pixels_.fill(0); }

    static constexpr bool on_screen(int x, int y) { return graphics::on_screen(x, y); }

    void set(int x, int y, std::uint8_t colour) override
    {
        pixels_[static_cast<std::size_t>(y) * screen_width + static_cast<std::size_t>(x)] = colour;
    }
    // Colour number at a point on the screen (0 off it).
    std::uint8_t at(int x, int y) const;

    const std::array<std::uint8_t, screen_width * screen_height>& pixels() const { return pixels_; }

private:
    std::array<std::uint8_t, screen_width * screen_height> pixels_{};
};

}  // namespace graphics
