// The window module's entry point: the SDL window behind the table the program asks for.
#include "platform/sdl/sdl_window.hpp"
#include "platform/window/window_module.hpp"

namespace gridrace {

namespace {

WindowParts MakeWindow(const std::string& title) {
    // One object is all of them: the screen, the mouse, the keyboard, the frames and the steps
    // live on the same window.
    auto window = std::make_shared<SdlWindow>(title);
    std::weak_ptr<SdlWindow> status = window;
    return WindowParts{window, window, window, [status](const std::string& line) {
                           if (auto w = status.lock()) {
                               w->SetStatus(line);
                           }
                       },
                       window, window};
}

constexpr WindowModule Table{WindowModuleVersion, MakeWindow, ShowMessageBox, AskChoice};

}  // namespace

extern "C" __attribute__((visibility("default"))) const WindowModule* gridrace_window_module() {
    return &Table;
}

}  // namespace gridrace
