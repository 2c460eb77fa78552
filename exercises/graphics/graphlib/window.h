// The window that shows the screen on a desktop, and the keys pressed in it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "graphics/graphlib/frame_buffer.h"

namespace graphics {

class Window {
public:
    // Opens a window titled `title` when a display is available and
    // GRAPHICS_HEADLESS does not ask to go without one; nullptr otherwise.
    static std::unique_ptr<Window> open_if_display(const std::string& title);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Draws the screen into the window, scaled up, colour 0 in the background colour.
    void show(const FrameBuffer& screen, int background);

    // Handles the window's events for up to timeout_ms. Returns the key pressed in
    // the window (its character, or 0 for a key without one), 0 when the window was
    // closed or destroyed, nothing when the time ran out. Modifier keys alone are no
    // key press.
    std::optional<int> wait_for_key(int timeout_ms, const FrameBuffer& screen, int background);

private:
    struct Sdl;
    explicit Window(std::unique_ptr<Sdl> sdl);
    // Handles the events waiting now; the key they hold, as wait_for_key returns it.
    std::optional<int> take_events(const FrameBuffer& screen, int background);
    std::unique_ptr<Sdl> sdl_;
};

}  // namespace graphics
