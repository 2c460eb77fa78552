// Notices when the window is destroyed from outside (a tool or a desktop that
// destroys it instead of asking it to close). The X server then reports every
// later use of the window as an error, which Xlib's default handler prints
// before it ends the program with status 1; here the end of the window counts as
// closing it instead.
#pragma once

#include <SDL.h>

#include "graphics/graphlib/sdl_library.h"

namespace graphics {

class X11WindowWatch {
public:
    // Watches `window` when SDL shows it through X11; does nothing on any other
    // display system. One window is watched at a time.
    X11WindowWatch(const SdlLibrary& sdl, SDL_Window* window);
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch&) = delete;
    X11WindowWatch& operator=(const X11WindowWatch&) = delete;

    // True when `event` says that the window was destroyed.
    bool destroyed_by(const SDL_Event& event) const;

    // The window is gone: destroyed, or an X request on it failed because it no longer exists.
    bool gone() const;

    // Waits until the X server has answered every request so far, so that errors
    // about the gone window arrive while they are still watched for (before SDL
    // closes its connection); call after the window is destroyed, before SDL_Quit.
    void settle();

private:
    bool watching_ = false;
};

}  // namespace graphics
