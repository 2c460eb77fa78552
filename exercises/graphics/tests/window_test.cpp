// The programs with a window on a desktop: a private X server (Xvfb) is started
// for each test, the picture is read back from the window, and keys are typed
// into the window through the XTest extension, as a user would.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "graphics/tests/graphics_test_support.h"
#include "tests/support/pty_session.h"

// Last: Xlib defines macros (None, Bool, Status) that would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using graphics_test::calls_named;
using graphics_test::ScratchDir;

// Longest wait for the server, the window, its picture or the program's end.
// Every wait ends as soon as what it waits for is there; the bound only has to
// outlast a sanitizer build on a busy machine, which takes many times as long.
constexpr auto patience = 120s;

// An X server of our own on a display number it picks itself.
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            int devnull = ::open("/dev/null", O_RDWR);
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~XServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A point of the program's 640 x 480 screen and the colour it must show.
struct ScreenPoint {
    int x, y;
    std::uint32_t rgb;
    const char* what;
};

class Desktop {
public:
    explicit Desktop(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~Desktop()
    {
        if (display_) XCloseDisplay(display_);
    }
    bool open() const { return display_ != nullptr; }

    // The program's window once it is on the screen.
    std::optional<Window> wait_for_window(const std::string& title)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto w = find_window(title)) return w;
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    // Colour of a pixel of the picture, counted in the program's 640 x 480 screen.
    std::uint32_t screen_pixel(Window w, int x, int y)
    {
        XWindowAttributes a;
        XGetWindowAttributes(display_, w, &a);
        const int scale = a.width / 640;
        XImage* image = XGetImage(display_, w, x * scale, y * scale, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFFFFFFFF;
        std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // Waits until the window shows every point in its colour. The program brings
    // the window up to date while it draws, so one part of the picture may be
    // on the screen well before the rest (a slow machine shows that).
    bool wait_for_picture(Window w, const std::vector<ScreenPoint>& points)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::all_of(points.begin(), points.end(),
                            [&](const ScreenPoint& p) { return screen_pixel(w, p.x, p.y) == p.rgb; }))
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The picture as it stands at the points, against their colours, named.
    void expect_picture(Window w, const std::vector<ScreenPoint>& points)
    {
        EXPECT_TRUE(wait_for_picture(w, points)) << "the picture did not become complete";
        for (const ScreenPoint& p : points) EXPECT_EQ(screen_pixel(w, p.x, p.y), p.rgb) << p.what;
    }

    void press_key_in(Window w, KeySym key)
    {
        XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
        KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        XSync(display_, False);
    }

    // What a window manager sends when the user clicks the window's close button.
    void ask_to_close(Window w)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &event);
        XSync(display_, False);
    }

    // The window is destroyed, not asked to close, as `xdotool windowclose` does.
    void destroy(Window w)
    {
        XDestroyWindow(display_, w);
        XSync(display_, False);
    }

private:
    std::optional<Window> find_window(const std::string& title)
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        std::optional<Window> found;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return found;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes a;
            if (XFetchName(display_, children[i], &name) && name && title == name &&
                XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            if (name) XFree(name);
        }
        if (children) XFree(children);
        return found;
    }

    Display* display_;
};

testsupport::SessionOptions with_display(const XServer& server, const ScratchDir& dir)
{
    testsupport::SessionOptions options;
    options.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(patience);
    options.env = {{"DISPLAY", server.name()},
                   {"GRAPHICS_CALL_LOG", dir.file("calls.log")},
                   {"GRAPHICS_PNG", dir.file("screen.png")},
                   {"LSAN_OPTIONS", "suppressions=" GRAPHICS_LSAN_SUPPRESSIONS}};
    return options;
}

// Each test has its own X server and a program run on a terminal, with its
// window on that server and its settings pointing into a scratch folder.
class GraphicsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(server_.name().empty()) << "Xvfb did not start";
        desktop_.emplace(server_.name());
        ASSERT_TRUE(desktop_->open());
    }

    // Starts the program, types its answers and waits for its window.
    std::optional<Window> start(const char* program, const char* answers)
    {
        session_.emplace(testsupport::program_path(program), with_display(server_, dir_));
        session_->type(answers);
        return desktop_->wait_for_window(program);
    }

    XServer server_;
    std::optional<Desktop> desktop_;
    ScratchDir dir_;
    std::optional<testsupport::PtySession> session_;  // ends first, while the server still runs
};

TEST_F(GraphicsWindow, PieChartIsShownAndAKeyInTheWindowEndsIt)
{
    auto window = start("piechart", "3\n1\n1\n1\n");
    ASSERT_TRUE(window) << "no window appeared; program output: " << session_->output();
    desktop_->expect_picture(*window, {{319 + 50, 239 - 87, graphics_test::rgb_blue, "60 degrees"},
                                       {319 - 100, 239, graphics_test::rgb_green, "180 degrees"},
                                       {319 + 50, 239 + 87, graphics_test::rgb_cyan, "300 degrees"},
                                       {5, 5, graphics_test::rgb_black, "outside the circle"}});

    desktop_->press_key_in(*window, XK_q);
    EXPECT_EQ(session_->wait_exit(), 0) << session_->output();
    EXPECT_FALSE(calls_named(graphics_test::read_calls(dir_.file("calls.log")), "closegraph").empty());
    graphics_test::Picture picture;
    EXPECT_TRUE(graphics_test::read_png(dir_.file("screen.png"), picture)) << "the picture is saved with a window too";
}

TEST_F(GraphicsWindow, ModifierAloneIsNoKeyAndTheTerminalKeyStillCounts)
{
    auto window = start("throwplot", "10\n45\n");
    ASSERT_TRUE(window) << "no window appeared; program output: " << session_->output();
    desktop_->expect_picture(*window, {{320, 100, graphics_test::kRgbYellow, "the background"},
                                       {0, 479, graphics_test::kRgbRed, "the launch point"}});
    ASSERT_TRUE(session_->wait_for("BEL'U'L!!! ")) << "text still reaches the terminal in graphics mode";

    desktop_->press_key_in(*window, XK_Shift_L);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(desktop_->wait_for_window("throwplot")) << "a Shift key alone must not end the wait";

    session_->type("x");
    EXPECT_EQ(session_->wait_exit(), 0) << session_->output();
}

TEST_F(GraphicsWindow, ClosingTheWindowCountsAsAKey)
{
    auto window = start("piechart", "2\n1\n1\n");
    ASSERT_TRUE(window) << "no window appeared; program output: " << session_->output();
    desktop_->ask_to_close(*window);
    EXPECT_EQ(session_->wait_exit(), 0) << session_->output();
}

// How a window is destroyed from outside.
enum class Destroyer {
    // A client that stays connected destroys it the moment its picture is
    // complete: the program may still be drawing, so its own requests on the
    // window meet the error.
    while_drawing,
    // `xdotool windowclose`, as a user runs it, once the program has settled into
    // its key wait: the wait's own requests meet it.
    xdotool_in_key_wait,
};

// Destroys the window `w` on `display` with `xdotool windowclose`; its status.
int xdotool_windowclose(const std::string& display, Window w)
{
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        std::string id = std::to_string(w);
        execlp("xdotool", "xdotool", "windowclose", id.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A window destroyed from outside ends the key wait as closing it does: status 0,
// no X error printed, and closegraph still saves the picture. The key wait takes
// turns between the window and the terminal, so the xdotool road is taken at
// several moments of the wait, each in a run of its own.
TEST_F(GraphicsWindow, DestroyingTheWindowCountsAsAKey)
{
    struct Case {
        const char* program;
        const char* answers;
        std::uint32_t background;
        Destroyer destroyer;
    };
    const Case cases[] = {
        {"piechart", "2\n1\n1\n", graphics_test::rgb_black, Destroyer::while_drawing},
        {"throwplot", "10\n45\n", graphics_test::kRgbYellow, Destroyer::while_drawing},
        {"piechart", "2\n1\n1\n", graphics_test::rgb_black, Destroyer::xdotool_in_key_wait},
        {"throwplot", "10\n45\n", graphics_test::kRgbYellow, Destroyer::xdotool_in_key_wait},
    };
    for (const Case& c : cases) {
        const bool by_xdotool = c.destroyer == Destroyer::xdotool_in_key_wait;
        for (int round = 0; round < (by_xdotool ? 6 : 1); ++round) {
            SCOPED_TRACE(std::string(c.program) + (by_xdotool ? ", xdotool, round " + std::to_string(round) : ""));
            std::filesystem::remove(dir_.file("screen.png"));
            auto window = start(c.program, c.answers);
            ASSERT_TRUE(window) << "no window appeared; program output: " << session_->output();
            EXPECT_TRUE(desktop_->wait_for_picture(*window, {{5, 5, c.background, "the background"}}));
            if (by_xdotool) {
                // The key wait has begun once the program polls its terminal
                // (the answers were all read before the picture began); each
                // round then closes at a later moment of the wait's turns.
                ASSERT_TRUE(session_->wait_until_reading()) << "the key wait never began: " << session_->output();
                std::this_thread::sleep_for(round * 7ms);
                ASSERT_EQ(xdotool_windowclose(server_.name(), *window), 0) << "xdotool did not run";
            } else {
                desktop_->destroy(*window);
            }
            EXPECT_EQ(session_->wait_exit(), 0) << session_->output();
            EXPECT_EQ(session_->output().find("X Error"), std::string::npos) << session_->output();
            graphics_test::Picture picture;
            EXPECT_TRUE(graphics_test::read_png(dir_.file("screen.png"), picture));
        }
    }
}

}  // namespace
