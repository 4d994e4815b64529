// Everything outside the program state that the core talks to: the graphics kernel, the mouse,
// the keyboard and, for a watched run, where its frames go. Files are reached through the file
// variable in the program state.
#pragma once

#include "platform/graphics.hpp"
#include "platform/keyboard.hpp"
#include "platform/mouse.hpp"
#include "platform/watch_view.hpp"

namespace gridrace {

struct Platform {
    GraphicsKernel& graphics;
    MouseDevice& mouse;
    // Only the modes that take keys read it; a platform without one has none that types.
    KeyboardDevice& keyboard = NoKeys();
    // Where the frames of the search go, for a run that shows it; null for a run that does not.
    WatchView* watch = nullptr;
};

}  // namespace gridrace
