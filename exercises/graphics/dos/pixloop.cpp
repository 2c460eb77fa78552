// PIXLOOP N: the peer of the drawing benchmark (bench/dos_draw_bench.sh): enters
// mode 12h as the graphics layer does, writes N pixels in a bare loop with the
// layer's own mode-12h pixel write, and goes back to the text mode. Status 0, or
// 2 when N is no number.
#include <stdint.h>

#include "graphics/dos/vga_bus.h"
#include "graphics/graphlib/vga_mode12h.h"
#include "platform/dosrt/dos.h"

namespace {

uint8_t set_mode(uint8_t mode)
{
    DosRegs r = {};
    r.eax = 0x0F00;  // the mode there now
    dos_int(0x10, &r);
    const uint8_t old = static_cast<uint8_t>(r.eax & 0x7F);
    r = {};
    r.eax = mode;
    dos_int(0x10, &r);
    return old;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !*argv[1]) return 2;
    long count = 0;
    for (const char* p = argv[1]; *p; ++p) {
        if (*p < '0' || *p > '9') return 2;
        count = count * 10 + (*p - '0');
    }
    const uint8_t text_mode = set_mode(0x12);
    graphics::vga::DosVgaBus bus;
    graphics::vga::Mode12hScreen<graphics::vga::DosVgaBus> screen(bus);
    screen.start();
    int x = 0, y = 0;
    for (long i = 0; i < count; ++i) {
        screen.set(x, y, 4);
        if (++x == graphics::screen_width) {
            x = 0;
            if (++y == graphics::screen_height) y = 0;
        }
    }
    screen.stop();
    set_mode(text_mode);
    return 0;
}
