// Everything outside the program state that the core talks to: the graphics kernel, the mouse
// and the keyboard. Files are reached through the file variable in the program state.
#pragma once

#include "platform/graphics.hpp"
#include "platform/keyboard.hpp"
#include "platform/mouse.hpp"

namespace gridrace {

struct Platform {
    GraphicsKernel& graphics;
    MouseDevice& mouse;
    // Only the modes that take keys read it; a platform without one has none that types.
    KeyboardDevice& keyboard = NoKeys();
};

}  // namespace gridrace
