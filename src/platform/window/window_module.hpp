// The window as a module of its own: what it hands the program, and how the program reaches it.
//
// The window needs SDL2 and the X libraries, some fifty shared libraries that would cost every
// run their loading time, also runs that never open a window. So on Linux the window is a module
// that the program loads only when it is about to open one (`gridrace-window.so`, in
// lib/gridrace/ beside the program's bin/). Its one C entry point hands back a table of what
// the window offers. The same table can be linked into the program instead, where a build wants
// the window built in.
//
// The module and the program come from the same build and pass C++ objects between them. When
// the window has to offer more (a message box, say), it gets one more member at the end of the
// table and the version goes up by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.hpp"
#include "platform/keyboard.hpp"
#include "platform/mouse.hpp"
#include "platform/step_view.hpp"
#include "platform/watch_view.hpp"

namespace gridrace {

// The most buttons that a message box of the window shows.
inline constexpr std::size_t MaxChoices = 8;

// Raised whenever the table or the objects it hands out change.
inline constexpr std::uint32_t WindowModuleVersion = 6;

// A window that is not open yet: graphics start-up opens it. The parts may be one object.
struct WindowParts {
    std::shared_ptr<GraphicsAdapter> adapter;
    std::shared_ptr<MouseDevice> mouse;
    std::shared_ptr<KeyboardDevice> keyboard;
    // Shows a line of what is going on in the window's title (nothing before it is open).
    std::function<void(const std::string&)> status;
    std::shared_ptr<WatchView> watch;  // shows the frames of a watched run
    std::shared_ptr<StepView> steps;   // shows each computer's step of a race for a moment
};

struct WindowModule {
    std::uint32_t version;  // WindowModuleVersion of the build that made the module
    // The window titled `title`.
    WindowParts (*makeWindow)(const std::string& title);
    // Shows `text` in a message box titled `title` and returns when the user dismisses it
    // (Return or Esc). Returns at once when no box can be shown.
    void (*showMessage)(const std::string& title, const std::string& text);
    // Shows `text` in a message box titled `title` with a button for each of `buttons` (at most
    // MaxChoices, as many as every window system's box can show); Return presses the one
    // numbered `returnButton`, Esc the last. Returns the number of the button pressed, -1 when
    // the box was closed without one, -2 when none can be shown.
    int (*askChoice)(const std::string& title, const std::string& text,
                     const std::vector<std::string>& buttons, int returnButton);
};

// The module's entry point, under this name.
inline constexpr const char* WindowModuleEntry = "gridrace_window_module";
extern "C" const WindowModule* gridrace_window_module();

// The window's table: from the module, which this call loads, or linked in, depending on the
// build. Null when there is no window: `error` then says what could not be loaded, or is empty
// when the program was built without a window.
const WindowModule* FindWindowModule(std::string& error);

}  // namespace gridrace
