// The VGA mode-12h sink over a simulated adapter, and the DOS screen file's
// rows and temporary names.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/graphlib/frame_buffer.h"
#include "graphics/graphlib/palette.h"
#include "graphics/graphlib/pie_slice.h"
#include "graphics/graphlib/screen_file.h"
#include "graphics/graphlib/vga_mode12h.h"
#include "graphics/tests/simulated_vga.h"

namespace graphics {
namespace {

using graphics_test::SimulatedVga;
using Screen = vga::Mode12hScreen<SimulatedVga>;

// Every pixel of the adapter as read back row by row through the sink.
std::vector<std::uint8_t> read_back(Screen& screen)
{
    std::vector<std::uint8_t> all(static_cast<std::size_t>(screen_width) * screen_height);
    for (int y = 0; y < screen_height; ++y) screen.read_row(y, &all[static_cast<std::size_t>(y) * screen_width]);
    return all;
}

// The same drawing into the memory screen and the adapter.
template <typename Draw> void draw_both(FrameBuffer& memory, Screen& adapter, Draw draw)
{
    draw(static_cast<PixelSink&>(memory));
    draw(static_cast<PixelSink&>(adapter));
}

TEST(Mode12h, PixelsLandInTheirPlaneBits)
{
    struct Case {
        const char* name;
        int x, y, colour;
        std::uint16_t offset;
        std::uint8_t mask;
    };
    const Case cases[] = {
        {"top-left corner, colour 1: plane 0 only", 0, 0, 1, 0, 0x80},
        {"last pixel of the first byte, colour 8", 7, 0, 8, 0, 0x01},
        {"first pixel of the second byte, colour 15", 8, 0, 15, 1, 0x80},
        {"end of the first row", 639, 0, 10, 79, 0x01},
        {"second row", 0, 1, 4, 80, 0x80},
        {"bottom-right corner, colour 14", 639, 479, 14, 38399, 0x01},
        {"colour 16 is cut to 0", 100, 200, 16, 16012, 0x08},
    };
    for (const Case& c : cases) {
        SimulatedVga vga;
        Screen screen(vga);
        screen.start();
        screen.put(c.x, c.y, c.colour);
        for (int p = 0; p < 4; ++p) {
            const bool lit = (c.colour & 0x0F) >> p & 1;
            EXPECT_EQ(vga.planes[p][c.offset], lit ? c.mask : 0) << c.name << ", plane " << p;
            std::size_t others = 0;
            for (std::size_t i = 0; i < SimulatedVga::plane_size; ++i)
                if (i != c.offset && vga.planes[p][i]) ++others;
            EXPECT_EQ(others, 0u) << c.name << ": other bytes of plane " << p << " changed";
        }
        EXPECT_TRUE(vga.faults.empty()) << c.name << ": " << vga.faults.front();
    }
}

TEST(Mode12h, NeighboursInOneByteKeepTheirColours)
{
    // Eight pixels of one byte in eight colours, each written over the others,
    // then one of them painted over again: the latches keep the rest.
    SimulatedVga vga;
    Screen screen(vga);
    screen.start();
    for (int x = 16; x < 24; ++x) screen.put(x, 5, x - 16 + 8);
    screen.put(19, 5, 0);
    std::uint8_t row[screen_width];
    screen.read_row(5, row);
    for (int x = 16; x < 24; ++x) EXPECT_EQ(row[x], x == 19 ? 0 : x - 16 + 8) << "x " << x;
    EXPECT_EQ(row[15], 0);
    EXPECT_EQ(row[24], 0);
}

TEST(Mode12h, AdapterShowsWhatTheMemoryScreenHolds)
{
    // Slices and points of every colour, overlapping, off the screen in part: the
    // rasteriser gives both sinks the same pixels, and the adapter keeps them all.
    FrameBuffer memory;
    SimulatedVga vga;
    Screen adapter(vga);
    adapter.start();
    draw_both(memory, adapter, [](PixelSink& sink) {
        draw_pie_slice(sink, 319, 239, 0, 120, 229, 1, 15);
        draw_pie_slice(sink, 319, 239, 120, 300, 229, 2, 15);
        draw_pie_slice(sink, 319, 239, 300, 360, 229, 19, 15);
        draw_pie_slice(sink, 630, 10, 200, 290, 100, 12, 6);
        for (int i = 0; i < 640; ++i) sink.put(i, (i * 7) % 480, i);
        sink.put(-1, 0, 4);
        sink.put(640, 479, 4);
    });
    const std::vector<std::uint8_t> shown = read_back(adapter);
    std::size_t differing = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (shown[static_cast<std::size_t>(y) * screen_width + x] != memory.at(x, y)) ++differing;
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(vga.faults.empty());
}

TEST(Mode12h, StopGivesBackTheBiosWriteMode)
{
    SimulatedVga vga;
    Screen screen(vga);
    screen.start();
    EXPECT_EQ(vga.graphics_register(0x05), vga::write_mode_2);
    screen.put(1, 1, 3);
    screen.stop();
    EXPECT_EQ(vga.graphics_register(0x05), vga::write_mode_0);
}

TEST(ScreenFile, RowsShowColourZeroInTheBackground)
{
    Rgb shown[16];
    for (int i = 0; i < 16; ++i) shown[i] = palette[i];
    shown[0] = palette[yellow];
    std::uint8_t colours[screen_width] = {};
    colours[1] = red;
    colours[639] = white;
    std::uint8_t rgb[screen_file::row_size];
    screen_file::encode_row(colours, shown, rgb);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rgb), 6), std::string("\xFF\xFF\x55\xAA\x00\x00", 6));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rgb) + 3 * 639, 3), std::string("\xFF\xFF\xFF", 3));
}

TEST(ScreenFile, SixBitLevelsOfTheColourTableBecomeThePalettes)
{
    // The BIOS's colour table for the 16 colours holds 0, 21, 42 and 63 in each
    // gun: the Linux picture's 00, 55, AA and FF.
    EXPECT_EQ(screen_file::eight_bit_level(0), 0x00);
    EXPECT_EQ(screen_file::eight_bit_level(21), 0x55);
    EXPECT_EQ(screen_file::eight_bit_level(42), 0xAA);
    EXPECT_EQ(screen_file::eight_bit_level(63), 0xFF);
}

}  // namespace
}  // namespace graphics
