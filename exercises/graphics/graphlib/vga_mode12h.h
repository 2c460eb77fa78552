// The VGA's 640 x 480 16-colour mode (12h) as a pixel sink: four bit planes of
// 80 bytes a row at A000:0000, one bit of each plane a pixel, the leftmost pixel
// of a byte in its bit 7. The adapter is reached through a bus (DOS: the ports
// and video memory, vga_display.cpp; the tests: a simulated adapter), so the
// register arithmetic builds and is checked on Linux as well.
//
// A bus offers:
//   void out16(uint16_t port, uint16_t value)  index in the low byte, data in the high
//   uint8_t read(uint16_t offset)               a byte of video memory (loads the latches)
//   void write(uint16_t offset, uint8_t value)  a byte of video memory
#pragma once

#include <stdint.h>

#include "graphics/graphlib/pixel_sink.h"

namespace graphics::vga {

// Graphics controller: index port, its data port follows.
constexpr uint16_t graphics_controller = 0x3CE;
enum class Gc : uint8_t {
    read_map_select = 0x04,  // bits 1-0: the plane that a read in read mode 0 returns
    mode = 0x05,             // bits 1-0: write mode; bit 3: read mode
    bit_mask = 0x08,         // 1 bits take the new value, 0 bits keep the latched one
};
// Write mode 2: bits 3-0 of the byte written are a colour, given to the bits of
// every plane that the bit mask lets through. Read mode 0.
constexpr uint8_t write_mode_2 = 0x02;
// The mode's start after the BIOS sets it: write mode 0, read mode 0.
constexpr uint8_t write_mode_0 = 0x00;

constexpr uint16_t bytes_per_row = screen_width / 8;
constexpr int planes = 4;

struct PixelAddress {
    uint16_t offset;  // in every plane
    uint8_t mask;     // the pixel's bit
};

// A point on the screen (x and y not negative).
constexpr PixelAddress pixel_address(int x, int y)
{
    const unsigned column = static_cast<unsigned>(x);
    return {static_cast<uint16_t>(static_cast<unsigned>(y) * bytes_per_row + (column >> 3)),
            static_cast<uint8_t>(0x80u >> (column & 7))};
}

constexpr uint16_t register_word(Gc index, uint8_t value)
{
    return static_cast<uint16_t>(value << 8 | static_cast<uint8_t>(index));
}

template <typename Bus> class Mode12hScreen final : public PixelSink {
public:
    explicit Mode12hScreen(Bus& bus) : bus_(bus) {}

    // From the BIOS's mode set on: every pixel is written in write mode 2.
    void start() { bus_.out16(graphics_controller, register_word(Gc::mode, write_mode_2)); }
    // Back to the mode as the BIOS left it.
    void stop() { bus_.out16(graphics_controller, register_word(Gc::mode, write_mode_0)); }

    void set(int x, int y, uint8_t colour) override
    {
        const PixelAddress at = pixel_address(x, y);
        bus_.out16(graphics_controller, register_word(Gc::bit_mask, at.mask));
        (void)bus_.read(at.offset);  // the latches keep the byte's other pixels
        bus_.write(at.offset, colour);
    }

    // Colour numbers of row y, one byte each, into `colours` (640 bytes), read
    // plane by plane. Leaves the latches and plane selection changed; drawing
    // goes on as before.
    void read_row(int y, uint8_t* colours)
    {
        for (int x = 0; x < screen_width; ++x) colours[x] = 0;
        const uint16_t row = static_cast<uint16_t>(y * bytes_per_row);
        for (int plane = 0; plane < planes; ++plane) {
            bus_.out16(graphics_controller, register_word(Gc::read_map_select, static_cast<uint8_t>(plane)));
            for (uint16_t i = 0; i < bytes_per_row; ++i) {
                const uint8_t bits = bus_.read(static_cast<uint16_t>(row + i));
                for (int b = 0; b < 8; ++b)
                    if (bits & (0x80 >> b)) colours[i * 8 + b] = static_cast<uint8_t>(colours[i * 8 + b] | 1 << plane);
            }
        }
    }

private:
    Bus& bus_;
};

}  // namespace graphics::vga
