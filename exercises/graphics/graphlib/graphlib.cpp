// The graphics calls: the one screen of the process, its window and its record.
#include "graphics/graphlib/graphlib.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <errno.h>  // program_invocation_short_name, the window's title
#include <limits>
#include <memory>
#include <string>

#include "common/console.h"
#include "graphics/graphlib/call_log.h"
#include "graphics/graphlib/frame_buffer.h"
#include "graphics/graphlib/palette.h"
#include "graphics/graphlib/png_file.h"
#include "graphics/graphlib/terminal_watch.h"
#include "graphics/graphlib/window.h"

namespace graphics {

namespace {

using Clock = std::chrono::steady_clock;

// How often the window is brought up to date while the program draws, and how
// long one look at the window or the terminal lasts during a key wait.
constexpr auto redraw_interval = std::chrono::milliseconds(40);
constexpr int key_poll_ms = 20;

class Display {
public:
    CallLog log;
    FrameBuffer screen;
    bool graphics_on = false;
    int background = black;
    int fill_pattern = solid_fill;
    int fill_colour = white;
    int drawing_colour = white;
    std::unique_ptr<Window> window;
    bool picture_lost = false;  // closegraph could not save the picture that was asked for

    // Called after each drawing: keeps the window close to the picture without
    // copying the whole screen for every pixel (the key wait shows the rest).
    void drawn()
    {
        if (window && Clock::now() - last_shown_ >= redraw_interval) show();
    }
    void show()
    {
        if (!window) return;
        window->show(screen, background);
        last_shown_ = Clock::now();
    }

private:
    Clock::time_point last_shown_{};
};

Display& display()
{
    static Display the_display;
    return the_display;
}

}  // namespace

void detectgraph(std::int16_t* graphdriver, std::int16_t* graphmode)
{
    *graphdriver = builtin_driver;
    *graphmode = mode640x480;
    display().log.write("detectgraph %d %d", *graphdriver, *graphmode);
}

void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver)
{
    Display& d = display();
    d.log.write("initgraph %d %d %s", *graphdriver, *graphmode, pathtodriver ? pathtodriver : "");
    *graphdriver = builtin_driver;
    *graphmode = mode640x480;
    d.screen.clear();
    d.background = black;
    d.fill_pattern = solid_fill;
    d.fill_colour = white;
    d.drawing_colour = white;
    if (!d.window) d.window = Window::open_if_display(program_invocation_short_name);
    d.graphics_on = true;
    d.show();
}

void setbkcolor(int colour)
{
    Display& d = display();
    d.log.write("setbkcolor %d", colour);
    if (!d.graphics_on) return;
    d.background = colour_index(colour);
    d.drawn();
}

int getmaxx() { return screen_width - 1; }
int getmaxy() { return screen_height - 1; }

void putpixel(int x, int y, int colour)
{
    Display& d = display();
    d.log.write("putpixel %d %d %d", x, y, colour);
    if (!d.graphics_on) return;
    d.screen.put(x, y, colour);
    d.drawn();
}

void setfillstyle(int pattern, int colour)
{
    Display& d = display();
    d.log.write("setfillstyle %d %d", pattern, colour);
    d.fill_pattern = pattern;
    d.fill_colour = colour;
}

void pieslice(int x, int y, int stangle, int endangle, int radius)
{
    Display& d = display();
    d.log.write("pieslice %d %d %d %d %d", x, y, stangle, endangle, radius);
    if (!d.graphics_on) return;
    int fill = d.fill_pattern == empty_fill ? black : d.fill_colour;
    draw_pie_slice(d.screen, x, y, stangle, endangle, radius, fill, d.drawing_colour);
    d.drawn();
}

void closegraph()
{
    Display& d = display();
    d.log.write("closegraph");
    d.log.flush();
    if (!d.graphics_on) return;
    d.graphics_on = false;
    if (const char* path = std::getenv("GRAPHICS_PNG"); path && *path) {
        std::string error;
        if (!save_png(path, d.screen, d.background, error)) {
            std::fprintf(stderr, "graphics: cannot save the picture as %s: %s\n", path, error.c_str());
            d.picture_lost = true;
        }
    }
    d.window.reset();
}

int wait_key()
{
    Display& d = display();
    d.log.flush();
    std::fflush(stdout);
    if (!d.graphics_on || !d.window) return exercises::wait_key();

    d.show();
    TerminalWatch terminal;
    bool terminal_there = true;
    while (true) {
        if (auto key = d.window->wait_for_key(key_poll_ms, d.screen, d.background)) return *key;
        if (!terminal_there) continue;
        switch (terminal.wait(key_poll_ms)) {
        case TerminalWatch::State::key_waiting: return exercises::wait_key();
        case TerminalWatch::State::gone:
            terminal_there = false;  // the window alone is left to take the key
            break;
        case TerminalWatch::State::quiet: break;
        }
    }
}

int exit_status() { return display().picture_lost ? 1 : 0; }

int truncate_to_int(double value)
{
    if (std::isnan(value)) return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(value), lowest, highest));
}

}  // namespace graphics
