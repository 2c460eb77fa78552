// Watching the X11 window through SDL's system events and Xlib's error handler.
#include "graphics/graphlib/x11_window_watch.h"

#include <dlfcn.h>

#include <SDL_syswm.h>  // brings in Xlib

namespace graphics {

namespace {

// The library SDL shows its windows through; already loaded by SDL when it uses X11.
constexpr const char* xlib_name = "libX11.so.6";

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// Xlib's error handler is one for the whole process, so what it needs is here too.
struct Watched {
    Display* display = nullptr;
    ::Window window = 0;
    bool gone = false;
    ErrorHandler previous = nullptr;
    decltype(&::XSync) sync = nullptr;
} watched;

// An error that names the watched window as a window or drawable that does not
// exist means the window is gone; every other error goes where it went before.
int on_x_error(Display* display, XErrorEvent* error)
{
    if (display == watched.display && error->resourceid == watched.window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        watched.gone = true;
        return 0;
    }
    return watched.previous ? watched.previous(display, error) : 0;
}

}  // namespace

X11WindowWatch::X11WindowWatch(const SdlLibrary& sdl, SDL_Window* window)
{
    auto get_info = reinterpret_cast<decltype(&::SDL_GetWindowWMInfo)>(sdl_function("SDL_GetWindowWMInfo"));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!get_info || !get_info(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = ::dlopen(xlib_name, RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    auto set_handler = reinterpret_cast<decltype(&::XSetErrorHandler)>(::dlsym(xlib, "XSetErrorHandler"));
    auto sync = reinterpret_cast<decltype(&::XSync)>(::dlsym(xlib, "XSync"));
    ::dlclose(xlib);  // SDL holds it loaded
    if (!set_handler || !sync) return;

    watched = Watched{info.info.x11.display, info.info.x11.window, false, nullptr, sync};
    watched.previous = set_handler(on_x_error);
    // The X events come as system events too, among them the window's DestroyNotify.
    sdl.SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    watching_ = true;
}

X11WindowWatch::~X11WindowWatch()
{
    // SDL_Quit puts back the handler that was there before SDL; nothing is watched after that.
    if (watching_) watched.window = 0;
}

bool X11WindowWatch::destroyed_by(const SDL_Event& event) const
{
    if (!watching_ || event.type != SDL_SYSWMEVENT || !event.syswm.msg) return false;
    const SDL_SysWMmsg& message = *event.syswm.msg;
    if (message.subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = message.msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == watched.window) watched.gone = true;
    return watched.gone;
}

bool X11WindowWatch::gone() const { return watching_ && watched.gone; }

void X11WindowWatch::settle()
{
    if (watching_ && watched.display) watched.sync(watched.display, False);
}

}  // namespace graphics
