// The SDL2 window.
#include "graphics/graphlib/window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "graphics/graphlib/palette.h"
#include "graphics/graphlib/sdl_library.h"
#include "graphics/graphlib/x11_window_watch.h"

namespace graphics {

namespace {

// Largest enlargement; the window is made as large as fits the desktop below it.
constexpr int max_scale = 3;
// Room left on the desktop for its panels and the window's title bar.
constexpr int desktop_margin = 64;
// How often a key wait looks at the window's events.
constexpr auto event_poll_step = std::chrono::milliseconds(5);

bool setting_on(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

// A display is there when the environment names one; without that SDL could reach
// for the machine's own screen, which a console program must leave alone.
bool display_available()
{
    if (setting_on("GRAPHICS_HEADLESS")) return false;
    return std::getenv("SDL_VIDEODRIVER") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

int scale_for_desktop(const SdlLibrary& sdl)
{
    SDL_DisplayMode mode;
    if (sdl.SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
    int scale = std::min(mode.w / screen_width, (mode.h - desktop_margin) / screen_height);
    return std::clamp(scale, 1, max_scale);
}

bool is_modifier(SDL_Scancode code)
{
    return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) || code == SDL_SCANCODE_CAPSLOCK ||
           code == SDL_SCANCODE_NUMLOCKCLEAR || code == SDL_SCANCODE_SCROLLLOCK || code == SDL_SCANCODE_MODE;
}

}  // namespace

struct Window::Sdl {
    const SdlLibrary& sdl;
    SDL_Window* window = nullptr;
    int scale = 1;
    std::optional<X11WindowWatch> watch;

    explicit Sdl(const SdlLibrary& library) : sdl(library) {}
    ~Sdl()
    {
        if (window) sdl.SDL_DestroyWindow(window);
        if (watch) watch->settle();  // the errors about a window destroyed from outside end here
        sdl.SDL_Quit();              // the layer is the only user of SDL in the program
        watch.reset();
    }

    bool gone() const { return watch && watch->gone(); }
};

std::unique_ptr<Window> Window::open_if_display(const std::string& title)
{
    if (!display_available()) return nullptr;
    const SdlLibrary* library = sdl_library();
    if (!library) return nullptr;
    const SdlLibrary& s = *library;
    // Ctrl-C in the terminal keeps ending the program as it does without a window.
    s.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is copied into the window by the processor; no 3D driver is needed.
    s.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (s.SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
    auto sdl = std::make_unique<Sdl>(s);
    sdl->scale = scale_for_desktop(s);
    sdl->window = s.SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     screen_width * sdl->scale, screen_height * sdl->scale, SDL_WINDOW_SHOWN);
    if (!sdl->window) return nullptr;
    sdl->watch.emplace(s, sdl->window);
    return std::unique_ptr<Window>(new Window(std::move(sdl)));
}

Window::Window(std::unique_ptr<Sdl> sdl) : sdl_(std::move(sdl)) {}

Window::~Window() = default;

void Window::show(const FrameBuffer& screen, int background)
{
    if (sdl_->gone()) return;
    const SdlLibrary& s = sdl_->sdl;
    SDL_Surface* surface = s.SDL_GetWindowSurface(sdl_->window);
    if (!surface) return;
    Uint32 mapped[16];
    for (int i = 0; i < 16; ++i) {
        const Rgb& c = palette[i == 0 ? colour_index(background) : i];
        mapped[i] = s.SDL_MapRGB(surface->format, c.r, c.g, c.b);
    }
    if (s.SDL_LockSurface(surface) != 0) return;
    const int scale = sdl_->scale;
    const int width = std::min(surface->w, screen_width * scale);
    const int height = std::min(surface->h, screen_height * scale);
    const int bytes = surface->format->BytesPerPixel;
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < width; ++x) {
            Uint32 value = mapped[screen.at(x / scale, y / scale)];
            std::memcpy(row + static_cast<std::ptrdiff_t>(x) * bytes, &value, static_cast<std::size_t>(bytes));
        }
    }
    s.SDL_UnlockSurface(surface);
    s.SDL_UpdateWindowSurface(sdl_->window);
}

std::optional<int> Window::wait_for_key(int timeout_ms, const FrameBuffer& screen, int background)
{
    // A window destroyed from outside is closed as far as the user can tell.
    if (sdl_->gone()) return 0;
    // The wait polls instead of using SDL's timed wait: that one wakes itself by
    // sending a message to the window over a second connection to the X server.
    // Once the window is destroyed from outside, that message fails, and the X
    // error arrives only when SDL_Quit closes that connection, after SDL has put
    // back Xlib's default handler, which prints it and ends the program with status 1.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        if (auto key = take_events(screen, background)) return key;
        if (sdl_->gone()) return 0;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, event_poll_step));
    }
}

std::optional<int> Window::take_events(const FrameBuffer& screen, int background)
{
    const SdlLibrary& s = sdl_->sdl;
    SDL_Event event;
    while (s.SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
            if (!is_modifier(event.key.keysym.scancode)) {
                SDL_Keycode sym = event.key.keysym.sym;
                return sym > 0 && sym < 128 ? static_cast<int>(sym) : 0;
            }
            break;
        case SDL_QUIT: return 0;
        case SDL_SYSWMEVENT:
            if (sdl_->watch->destroyed_by(event)) return 0;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return 0;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                show(screen, background);
            break;
        default: break;
        }
    }
    return std::nullopt;
}

}  // namespace graphics
