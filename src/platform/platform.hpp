// Everything outside the program state that the core talks to: the graphics kernel and the
// mouse. Files are reached through the file variable in the program state.
#pragma once

#include "platform/graphics.hpp"
#include "platform/mouse.hpp"

namespace gridrace {

struct Platform {
    GraphicsKernel& graphics;
    MouseDevice& mouse;
};

}  // namespace gridrace
