// A program built without a window: graphics start-up fails, as on a machine without a display.
#include "platform/window/window_module.hpp"

namespace gridrace {

const WindowModule* FindWindowModule(std::string& error) {
    error.clear();
    return nullptr;
}

}  // namespace gridrace
