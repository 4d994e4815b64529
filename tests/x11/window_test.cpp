// The window adapter on a real X server: start-up without a display, what the window shows, and
// the mouse buttons as the program reads them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <thread>

#include "platform/sdl/sdl_window.hpp"
#include "test_support.hpp"
#include "x11/x11_support.hpp"

namespace gridrace {
namespace {

using namespace std::chrono_literals;

const std::string kTitle = "gridrace - window test";

// Sets or removes an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::chrono::milliseconds CpuTimeOfThisProcess() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000L + t.tv_usec / 1000; };
    return std::chrono::milliseconds(ms(u.ru_utime) + ms(u.ru_stime));
}

void XDoTool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(test::Run(args), 0) << args[1];
}

// Every pixel differs from its neighbours on all four sides, so that a picture shifted or scaled
// by a pixel does not pass.
void DrawPattern(GraphicsKernel& kernel, int shift) {
    for (Int16 y = 0; y < ScreenHeight; ++y) {
        for (Int16 x = 0; x < ScreenWidth; ++x) {
            kernel.PlotPixel(x, y, static_cast<Word>(x * 7 + y * 13 + shift));
        }
    }
}

// A window on an X server of its own, started up through the kernel; with `managed`, under a
// window manager.
struct OpenWindow {
    OpenWindow(int width, int height, int depth, bool managed = false) : x(width, height, depth) {
        if (managed && !x.Display().empty()) {
            wm.emplace();
        }
    }

    // Starts graphics and finds the window; false with a failure recorded when either fails.
    bool Start() {
        EXPECT_NE(x.Display(), "") << x.Error();
        if (x.Display().empty() || (wm && !wm->Error().empty())) {
            EXPECT_EQ(wm ? wm->Error() : "", "");
            return false;
        }
        Int16 driver = DetectDriver, mode = 0;
        kernel.InitGraph(driver, mode, "c:\\26\\bgi");
        EXPECT_EQ(driver, VgaDriver);
        EXPECT_EQ(mode, VgaHiMode);
        id = test::FindWindow(kTitle, 5s);
        EXPECT_NE(id, 0u) << "no window titled '" << kTitle << "'";
        return driver == VgaDriver && id != 0;
    }

    std::string Differences(int depth) const {
        return test::ScreenDifferences(test::CaptureWindow(id), window.Scale(),
                                       test::ScreenPicture(kernel.GetScreen()), depth);
    }

    test::XServer x;
    std::optional<test::WindowManager> wm;
    SdlWindow window{kTitle};
    GraphicsKernel kernel{&window};
    unsigned long id = 0;
};

TEST(Window, StartUpFailsWithoutADisplay) {
    struct Case {
        const char* name;
        const char* display;
        const char* driver;
    };
    // SDL starts on its dummy and offscreen drivers and claims success; they show nothing.
    const Case cases[] = {
        {"no DISPLAY", nullptr, nullptr},
        {"a display that nobody serves", ":31999", nullptr},
        {"the dummy video driver", nullptr, "dummy"},
        {"the offscreen video driver", nullptr, "offscreen"},
    };
    for (const Case& c : cases) {
        ScopedEnv display("DISPLAY", c.display), driver("SDL_VIDEODRIVER", c.driver),
            wayland("WAYLAND_DISPLAY", nullptr);
        SdlWindow window(kTitle);
        GraphicsKernel kernel(&window);
        Int16 graphDriver = DetectDriver, graphMode = 0;
        kernel.InitGraph(graphDriver, graphMode, "c:\\26\\bgi");
        EXPECT_EQ(graphDriver, NotDetected) << c.name;
        EXPECT_FALSE(kernel.Active()) << c.name;
        test::Outcome o = test::Capture([&] { kernel.PlotPixel(1, 1, 2); });
        EXPECT_EQ(o.output, "BGI Error: Graphics not initialized (use InitGraph)\r\n") << c.name;
        EXPECT_EQ(o.exitCode, 1) << c.name;
    }
}

struct Display {
    int width, height, depth;
    int scale;  // the whole factor that fits
};

void PrintTo(const Display& d, std::ostream* os) {
    *os << d.width << " x " << d.height << " x " << d.depth;
}

class WindowOn : public testing::TestWithParam<Display> {};

TEST_P(WindowOn, ShowsTheScreenScaledAndRedrawsWhenExposed) {
    const Display d = GetParam();
    OpenWindow w(d.width, d.height, d.depth);
    ASSERT_TRUE(w.Start());
    EXPECT_EQ(w.window.Scale(), d.scale);
    int width = 0, height = 0;
    ASSERT_TRUE(test::WindowSize(w.id, width, height));
    EXPECT_EQ(width, ScreenWidth * d.scale);
    EXPECT_EQ(height, ScreenHeight * d.scale);
    EXPECT_EQ(test::WindowTitle(w.id), kTitle);

    // Drawing shows nothing by itself; the mouse reset, the next call of the program's, does.
    DrawPattern(w.kernel, 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    w.window.Reset();
    EXPECT_EQ(w.Differences(d.depth), "");
    w.window.ShowCursor();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // Unmapped and mapped again, the window has lost its contents; the expose that follows
    // draws it again although the screen has not changed.
    XDoTool({"windowunmap", "--sync", std::to_string(w.id)});
    XDoTool({"windowmap", "--sync", std::to_string(w.id)});
    EXPECT_NE(w.Differences(d.depth), "") << "the window kept its contents: nothing to expose";
    std::this_thread::sleep_for(50ms);  // a frame since the last showing
    w.window.Read();
    EXPECT_EQ(w.Differences(d.depth), "");

    // A change is shown at the next call once a frame has passed.
    DrawPattern(w.kernel, 5);
    std::this_thread::sleep_for(50ms);
    w.window.ShowCursor();
    EXPECT_EQ(w.Differences(d.depth), "");
}

INSTANTIATE_TEST_SUITE_P(Displays, WindowOn,
                         testing::Values(Display{800, 600, 16, 1}, Display{1280, 1024, 24, 2},
                                         Display{1920, 1600, 24, 3}),
                         [](const testing::TestParamInfo<Display>& p) {
                             const Display& d = p.param;
                             return std::to_string(d.width) + "x" + std::to_string(d.height) + "x" +
                                    std::to_string(d.depth);
                         });

TEST(Window, ButtonReads) {
    OpenWindow w(1280, 1024, 24);
    ASSERT_TRUE(w.Start());
    w.window.Reset();
    w.window.ShowCursor();
    const std::string id = std::to_string(w.id);
    XDoTool({"mousemove", "--window", id, "100", "60"});

    // Each step makes at least one event, so no read waits; the events have arrived before the
    // read.
    struct Step {
        std::vector<std::string> xdotool;
        Word bx;
    };
    const Step steps[] = {
        {{"mousemove", "--window", id, "101", "61"}, 0},
        {{"mousedown", "1", "mouseup", "1"}, LeftButton},  // pressed and released before the read
        {{"mousedown", "1"}, LeftButton},
        {{"mousedown", "3"}, LeftButton | RightButton},
        {{"mouseup", "1"}, RightButton},
        {{"mouseup", "3", "mousedown", "2"}, MiddleButton},
        {{"mousedown", "3", "mouseup", "3"}, MiddleButton | RightButton},
        {{"mouseup", "2"}, 0},
    };
    for (const Step& s : steps) {
        XDoTool(s.xdotool);
        std::this_thread::sleep_for(50ms);
        MouseReading r = w.window.Read();
        EXPECT_EQ(r.buttons, s.bx) << s.xdotool[0] << " " << s.xdotool[1];
        EXPECT_EQ(r.x, 50);  // window (101, 61) at scale 2
        EXPECT_EQ(r.y, 30);
    }
    // Held, the left button is reported at once, read after read.
    XDoTool({"mousedown", "1"});
    std::this_thread::sleep_for(50ms);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(w.window.Read().buttons, LeftButton) << "read " << i;
    }
    XDoTool({"mouseup", "1"});
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(w.window.Read().buttons, 0);

    // With nothing new, a read waits for the next event and uses no processor meanwhile. (An
    // event of the server's that comes late, on a busy machine, ends a wait with nothing held.)
    test::Child press({"sh", "-c", "sleep 1; xdotool mousedown 3"}, ".");
    auto start = std::chrono::steady_clock::now();
    std::chrono::milliseconds cpuBefore = CpuTimeOfThisProcess();
    Word buttons = 0;
    for (int reads = 0; buttons == 0 && reads < 20; ++reads) {
        buttons = w.window.Read().buttons;
    }
    EXPECT_EQ(buttons, RightButton);
    auto waited = std::chrono::steady_clock::now() - start;
    std::chrono::milliseconds cpu = CpuTimeOfThisProcess() - cpuBefore;
    EXPECT_GE(waited, 800ms);
    EXPECT_LT(cpu, 50ms) << "while waiting " << (waited / 1ms) << " ms";
    EXPECT_EQ(press.Wait(5s), 0);
}

TEST(Window, KeysWaitToBeReadAndEndAWaitForTheMouse) {
    OpenWindow w(800, 600, 24);
    ASSERT_TRUE(w.Start());
    w.window.Reset();
    w.window.ShowCursor();
    XDoTool({"mousemove", "--window", std::to_string(w.id), "10", "10"});
    EXPECT_FALSE(w.window.KeyWaiting());
    EXPECT_EQ(w.window.ReadKey(), 0);

    // The keypad's digits by their place with Num Lock off too, letters with Shift as capitals,
    // Backspace and Enter as their codes; Ctrl and Alt keys and keys without a character give
    // nothing. Typed before a read, they wait in order.
    XDoTool({"key", "KP_7", "KP_Home", "KP_Next", "3", "u", "shift+g", "BackSpace", "Return",
             "ctrl+u", "alt+g", "F5", "Left", "KP_Add", "space"});
    ASSERT_TRUE(test::WaitFor([&] { return w.window.KeyWaiting(); }, 2s));
    std::this_thread::sleep_for(100ms);
    std::vector<Word> keys;
    while (w.window.KeyWaiting()) {
        keys.push_back(w.window.ReadKey());
    }
    EXPECT_EQ(keys, (std::vector<Word>{'7', '7', '3', '3', 'u', 'G', KeyBackspace, KeyReturn,
                                       '+', ' '}));
    EXPECT_EQ(w.window.ReadKey(), 0);

    // A read of the mouse that waits for an event ends when a key comes, which then waits.
    w.window.Read();
    test::Child type({"sh", "-c", "sleep 0.5; xdotool key KP_2"}, ".");
    auto start = std::chrono::steady_clock::now();
    for (int reads = 0; !w.window.KeyWaiting() && reads < 20; ++reads) {
        EXPECT_EQ(w.window.Read().buttons, 0);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
    EXPECT_EQ(w.window.ReadKey(), '2');
    EXPECT_EQ(type.Wait(5s), 0);

    // The status line goes after the window's own title, and goes again.
    w.window.SetStatus("3 moves, 1 crash");
    EXPECT_TRUE(test::WaitFor(
        [&] { return test::WindowTitle(w.id) == kTitle + " - 3 moves, 1 crash"; }, 2s));
    w.window.SetStatus("");
    EXPECT_TRUE(test::WaitFor([&] { return test::WindowTitle(w.id) == kTitle; }, 2s));
}

TEST(Window, SpaceOrEnterHeldReadsAsTheLeftButton) {
    OpenWindow w(800, 600, 24);
    ASSERT_TRUE(w.Start());
    w.window.Reset();
    w.window.ShowCursor();
    XDoTool({"mousemove", "--window", std::to_string(w.id), "10", "10"});
    std::this_thread::sleep_for(50ms);
    w.window.Read();

    struct Step {
        std::vector<std::string> xdotool;
        Word bx;
    };
    const Step steps[] = {
        {{"keydown", "space"}, LeftButton},
        {{"keyup", "space"}, 0},
        {{"key", "Return"}, LeftButton},  // pressed and released before the read
        {{"keydown", "KP_Enter"}, LeftButton},
        {{"keydown", "Return"}, LeftButton},
        {{"keyup", "KP_Enter"}, LeftButton},  // Enter is still held
        {{"keyup", "Return", "mousedown", "3"}, RightButton},
        {{"keydown", "space"}, LeftButton | RightButton},
        {{"mouseup", "3", "keyup", "space"}, 0},
        {{"key", "ctrl+space"}, 0},
    };
    for (const Step& s : steps) {
        XDoTool(s.xdotool);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(w.window.Read().buttons, s.bx) << s.xdotool[0] << " " << s.xdotool[1];
    }
    // Held (the key repeating meanwhile), read after read, as the left button held is.
    XDoTool({"keydown", "space"});
    std::this_thread::sleep_for(600ms);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(w.window.Read().buttons, LeftButton) << "read " << i;
    }
    XDoTool({"keyup", "space"});
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(w.window.Read().buttons, 0);
}

TEST(Window, FitsTheDesktopWithItsFrameAndIsCentred) {
    struct Case {
        const char* name;
        int width, height;
        bool managed;
        const char* workArea;  // set on the root window before the start, as panels make it
        int scale;
    };
    const Case cases[] = {
        {"no window manager", 1280, 1024, false, nullptr, 2},
        {"a panel", 1280, 1024, false, "0, 0, 1280, 900", 1},
        {"a frame wider than the screen at 2", 1280, 1024, true, nullptr, 1},
        {"a frame with its title bar taller than the screen at 3", 2560, 1440, true, nullptr, 2},
    };
    for (const Case& c : cases) {
        OpenWindow w(c.width, c.height, 24, c.managed);
        if (c.workArea != nullptr) {
            ASSERT_EQ(test::Run({"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                                 "_NET_WORKAREA", c.workArea}),
                      0);
        }
        ASSERT_TRUE(w.Start()) << c.name;
        EXPECT_EQ(w.window.Scale(), c.scale) << c.name;
        int width = 0, height = 0;
        ASSERT_TRUE(test::WindowSize(w.id, width, height));
        EXPECT_EQ(width, ScreenWidth * c.scale) << c.name;
        EXPECT_EQ(height, ScreenHeight * c.scale) << c.name;
        // The frame lies on the desktop, as far from its left edge as from its right, and as far
        // from its top as from its bottom, give or take a pixel.
        const int usableHeight = c.workArea != nullptr ? 900 : c.height;
        int x = 0, y = 0, fw = 0, fh = 0;
        ASSERT_TRUE(test::WaitFor(
            [&] {
                return test::FrameGeometry(w.id, x, y, fw, fh) &&
                       std::abs(x - (c.width - x - fw)) <= 1 &&
                       std::abs(y - (usableHeight - y - fh)) <= 1;
            },
            2s))
            << c.name << ": frame " << fw << " x " << fh << " at " << x << ", " << y;
        EXPECT_GE(x, 0) << c.name;
        EXPECT_GE(y, 0) << c.name;
    }
}

TEST(Window, AButtonReleasedWhileTheWindowIsAwayCountsAsReleased) {
    struct Case {
        const char* name;
        bool managed;
        std::vector<std::string> away, back;
    };
    const Case cases[] = {
        {"hidden", false, {"windowunmap", "--sync"}, {"windowmap", "--sync"}},
        {"minimised", true, {"windowminimize", "--sync"}, {"windowactivate", "--sync"}},
    };
    for (const Case& c : cases) {
        OpenWindow w(1280, 1024, 24, c.managed);
        ASSERT_TRUE(w.Start()) << c.name;
        w.window.Reset();
        w.window.ShowCursor();
        const std::string id = std::to_string(w.id);
        XDoTool({"mousemove", "--window", id, "100", "60", "mousedown", "1"});
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(w.window.Read().buttons, LeftButton) << c.name;
        // Away from the window, the button is released; the window hears nothing of it.
        std::vector<std::string> away = c.away, back = c.back;
        away.push_back(id);
        back.push_back(id);
        XDoTool(away);
        XDoTool({"mouseup", "1"});
        XDoTool(back);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(w.window.Read().buttons, 0) << c.name;
        // And the buttons count again as they are.
        XDoTool({"mousemove", "--window", id, "100", "60", "mousedown", "3"});
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(w.window.Read().buttons, RightButton) << c.name;
        XDoTool({"mouseup", "3", "mousedown", "1"});
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(w.window.Read().buttons, LeftButton) << c.name;
        XDoTool({"mouseup", "1"});
    }
}

TEST(Window, ResizedMaximisedOrFullscreenShowsThePictureCentredAtTheLargestFactor) {
    OpenWindow w(2560, 1440, 24, /*managed=*/true);
    ASSERT_TRUE(w.Start());
    DrawPattern(w.kernel, 0);
    w.window.Reset();
    w.window.ShowCursor();
    const std::string id = std::to_string(w.id);
    XDoTool({"windowactivate", "--sync", id});
    const test::Picture screen = test::ScreenPicture(w.kernel.GetScreen());

    struct Step {
        const char* name;
        std::function<void()> act;
        // The window's size afterwards; 0 x 0: as the window manager likes, but not the whole
        // screen; -1 x -1: the same, a window again (SDL restores the size it had before the
        // maximising).
        int width, height;
        int scale;  // 0 when any
    };
    auto key = [&](const char* keys) { return [=] { XDoTool({"key", "--clearmodifiers", keys}); }; };
    const Step steps[] = {
        {"resized", [&] { XDoTool({"windowsize", "--sync", id, "1000", "700"}); }, 1000, 700, 1},
        {"resized below the smallest size",
         [&] { XDoTool({"windowsize", id, "300", "200"}); }, 640, 480, 1},
        {"maximised", [&] { test::ToggleWindowState(w.id, "MAXIMIZED_VERT", "MAXIMIZED_HORZ"); },
         0, 0, 2},
        {"fullscreen by F11", key("F11"), 2560, 1440, 3},
        {"back by F11", key("F11"), -1, -1, 0},
        {"fullscreen by Alt+Enter", key("alt+Return"), 2560, 1440, 3},
        {"back by Alt+Enter", key("alt+Return"), -1, -1, 0},
        {"fullscreen asked of the window manager",
         [&] { test::ToggleWindowState(w.id, "FULLSCREEN"); }, 2560, 1440, 3},
        {"back", [&] { test::ToggleWindowState(w.id, "FULLSCREEN"); }, -1, -1, 0},
    };
    for (const Step& step : steps) {
        step.act();
        int width = 0, height = 0;
        std::string differences;
        bool settled = test::WaitFor(
            [&] {
                // The window handles what came and shows the screen again, as at a poll.
                w.window.ShowCursor();
                test::Picture shown = test::CaptureWindow(w.id);
                differences = test::CentredScreenDifferences(shown, screen, 24);
                width = shown.width;
                height = shown.height;
                bool size = step.width > 0 ? width == step.width && height == step.height
                                           : width < 2560 || height < 1440;
                return differences.empty() && size &&
                       (step.scale == 0 || w.window.Scale() == step.scale);
            },
            10s);
        EXPECT_TRUE(settled) << step.name << ": " << width << " x " << height << " at factor "
                             << w.window.Scale() << "; " << differences;
    }
}

TEST(Window, CloseAndTerminationReadAsTheRightButton) {
    struct Case {
        const char* name;
        void (*end)(unsigned long window);
    };
    const Case cases[] = {
        {"close request",
         [](unsigned long window) { ASSERT_TRUE(test::SendCloseRequest(window)); }},
        {"SIGTERM", [](unsigned long) { ::kill(::getpid(), SIGTERM); }},
        {"SIGINT", [](unsigned long) { ::kill(::getpid(), SIGINT); }},
        {"SIGHUP", [](unsigned long) { ::kill(::getpid(), SIGHUP); }},
        {"Esc", [](unsigned long) { XDoTool({"key", "Escape"}); }},
        {"q", [](unsigned long) { XDoTool({"key", "q"}); }},
        {"Ctrl+Q", [](unsigned long) { XDoTool({"key", "ctrl+q"}); }},
    };
    for (const Case& c : cases) {
        OpenWindow w(800, 600, 24);
        ASSERT_TRUE(w.Start());
        w.window.Reset();
        w.window.ShowCursor();
        XDoTool({"mousemove", "--window", std::to_string(w.id), "10", "10", "mousedown", "1"});
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(w.window.Read().buttons, LeftButton) << c.name;
        c.end(w.id);
        // From then on, whatever is held: the buttons up once (so that a press counts even
        // where one must be seen up first), then the right button for good.
        EXPECT_EQ(w.window.Read().buttons, 0) << c.name;
        EXPECT_EQ(w.window.Read().buttons, RightButton) << c.name;
        EXPECT_EQ(w.window.Read().buttons, RightButton) << c.name;
        w.kernel.LeaveGraphics();
        EXPECT_TRUE(test::WaitFor([] { return test::FindWindow(kTitle, 0ms) == 0; }, 2s))
            << c.name << ": the window is still there";
    }
}

}  // namespace
}  // namespace gridrace
