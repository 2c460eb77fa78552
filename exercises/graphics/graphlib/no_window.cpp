// The window of a build without SDL's headers: no window is ever opened, so the
// programs run as they do without a display.
#include "graphics/graphlib/window.h"

namespace graphics {

struct Window::Sdl {};

std::unique_ptr<Window> Window::open_if_display(const std::string&) { return nullptr; }

Window::Window(std::unique_ptr<Sdl> sdl) : sdl_(std::move(sdl)) {}

Window::~Window() = default;

void Window::show(const FrameBuffer&, int) {}

std::optional<int> Window::wait_for_key(int, const FrameBuffer&, int) { return 0; }

std::optional<int> Window::take_events(const FrameBuffer&, int) { return 0; }

}  // namespace graphics
