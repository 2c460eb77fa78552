// The screen on Linux: drawn in memory, shown in a window when there is a
// display, saved as a PNG picture when GRAPHICS_PNG asks for one.
#include <chrono>
#include <cstdlib>
#include <errno.h>  // program_invocation_short_name, the window's title
#include <memory>
#include <string>

#include "common/console.h"
#include "graphics/graphlib/display.h"
#include "graphics/graphlib/frame_buffer.h"
#include "graphics/graphlib/png_file.h"
#include "graphics/graphlib/terminal_watch.h"
#include "graphics/graphlib/window.h"

namespace graphics::display {

namespace {

using Clock = std::chrono::steady_clock;

// How often the window is brought up to date while the program draws, and how
// long one look at the window or the terminal lasts during a key wait.
constexpr auto redraw_interval = std::chrono::milliseconds(40);
constexpr int key_poll_ms = 20;

class HostScreen {
public:
    FrameBuffer screen;
    uint8_t background = 0;
    std::unique_ptr<Window> window;
    std::string picture_error;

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

HostScreen& host()
{
    static HostScreen the_screen;
    return the_screen;
}

}  // namespace

PixelSink& enter()
{
    HostScreen& h = host();
    h.screen.clear();
    h.background = 0;
    if (!h.window) h.window = Window::open_if_display(program_invocation_short_name);
    h.show();
    return h.screen;
}

void show_background(uint8_t colour) { host().background = colour; }

void drawn() { host().drawn(); }

PictureOutcome leave(uint8_t background)
{
    HostScreen& h = host();
    PictureOutcome outcome;
    if (const char* path = std::getenv("GRAPHICS_PNG"); path && *path) {
        outcome.path = path;
        if (!save_png(path, h.screen, background, h.picture_error)) outcome.reason = h.picture_error.c_str();
    }
    h.window.reset();
    return outcome;
}

int wait_key(bool graphics_on)
{
    HostScreen& h = host();
    if (!graphics_on || !h.window) return exercises::wait_key();

    h.show();
    TerminalWatch terminal;
    bool terminal_there = true;
    while (true) {
        if (auto key = h.window->wait_for_key(key_poll_ms, h.screen, h.background)) return *key;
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

}  // namespace graphics::display
