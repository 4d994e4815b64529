// Helpers for the tests that run under a real X server: a private Xvfb, child processes that run
// alongside the test, the desktop's close request, and screenshots of a window.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics.hpp"

namespace gridrace::test {

// An Xvfb server of its own with one screen of `width` x `height` at `depth` bits, on a display
// number that the server picks itself among the free ones. While the object lives, DISPLAY names
// it and neither WAYLAND_DISPLAY nor SDL_VIDEODRIVER is set.
class XServer {
public:
    XServer(int width, int height, int depth);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Empty when the server did not start; `Error()` says why.
    const std::string& Display() const { return display_; }
    const std::string& Error() const { return error_; }
    // Ends the server now, as when the display goes away under its clients.
    void Stop();

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
    std::vector<std::optional<std::string>> previous_;  // the environment it replaced
};

// A window manager (openbox) on the X server of DISPLAY, ready when the object is made.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Empty when it runs; else why not.
    const std::string& Error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string error_;
};

// A Wayland compositor (weston) shown in a window of the X server of DISPLAY, which gives it a
// seat with a pointer and a keyboard. While the object lives, WAYLAND_DISPLAY names it,
// SDL_VIDEODRIVER is "wayland" and XDG_RUNTIME_DIR is a private folder of its own.
class Compositor {
public:
    Compositor(int width, int height);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    const std::string& Error() const { return error_; }
    // Ends the compositor now, as when the display goes away under its clients.
    void Stop();
    // The X window that shows the compositor's output.
    unsigned long Output() const { return output_; }

private:
    pid_t pid_ = -1;
    std::string error_;
    std::string runtimeDir_;
    unsigned long output_ = 0;
    std::vector<std::optional<std::string>> previous_;  // the environment it replaced
};

// A process started alongside the test, its standard output and error in files; stdin is
// /dev/null. Killed and reaped if it is still running at the end.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& dir);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits for the end; the exit code (128 + signal when killed by one), or nullopt on time-out.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    bool Running();
    std::string Out() const;
    std::string Err() const;
    // CPU time used so far (user and system), from /proc.
    std::chrono::milliseconds CpuTime() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::string outPath_, errPath_;
};

// Runs argv to its end; returns the exit code and puts standard output into `out`.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr);

// Polls `condition` every few milliseconds until it holds or `timeout` has passed.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        Run({"sleep", "0.02"});
    }
    return true;
}

// The id of a window whose title is `title`, waiting up to `timeout` for it; 0 if none.
unsigned long FindWindow(const std::string& title, std::chrono::milliseconds timeout);
// Width and height of a window.
bool WindowSize(unsigned long window, int& width, int& height);
// The window's title, as the X server has it.
std::string WindowTitle(unsigned long window);

// The window's frame (the window manager's parent window round it, or the window itself when it
// has none) in root coordinates.
bool FrameGeometry(unsigned long window, int& x, int& y, int& width, int& height);
// Destroys a window of another client.
bool DestroyWindow(unsigned long window);

// Asks the window manager to toggle the states `first` and `second` (may be null) of a window,
// named as in _NET_WM_STATE_FULLSCREEN without the prefix ("FULLSCREEN", "MAXIMIZED_VERT").
bool ToggleWindowState(unsigned long window, const char* first, const char* second = nullptr);

// Asks a window to close, as a desktop's close button does (WM_DELETE_WINDOW).
bool SendCloseRequest(unsigned long window);

// An RGB picture, row by row, three bytes a pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* At(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// The screen in the default palette's colours.
Picture ScreenPicture(const Screen& screen);

// Compares a picture of the window with the 640 x 480 picture it should show scaled by `scale`:
// every window pixel must have the colour of the screen pixel it belongs to, as far as a display
// of `depth` bits (16: 5, 6 and 5 bits; 24: 8 each) can hold it. Empty when they agree, else the
// first pixel that differs and how many do.
std::string ScreenDifferences(const Picture& window, int scale, const Picture& screen, int depth);

// Where `part` lies in `whole`, pixel for pixel, as its top-left corner; false when nowhere.
bool FindPicture(const Picture& whole, const Picture& part, int& x, int& y);

// Compares a picture of a window of any size with the screen it should show: at the largest
// whole factor that fits, centred, the rest black. As ScreenDifferences otherwise.
std::string CentredScreenDifferences(const Picture& window, const Picture& screen, int depth);

// Any picture file that ImageMagick reads (a PNG, an X window dump), converted by it; empty
// picture on failure.
Picture ReadPicture(const std::string& path);
// The window's contents now, dumped by xwd; empty picture on failure.
Picture CaptureWindow(unsigned long window);

}  // namespace gridrace::test
