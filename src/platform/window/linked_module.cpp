// The window linked into the program: its table is at hand, nothing is loaded.
#include "platform/window/window_module.hpp"

namespace gridrace {

const WindowModule* FindWindowModule(std::string& error) {
    error.clear();
    return gridrace_window_module();
}

}  // namespace gridrace
