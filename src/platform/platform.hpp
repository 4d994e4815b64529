// Everything outside the program state that the core talks to: the graphics kernel, the mouse,
// the keyboard, for a watched run where its frames go, and for a race where the computers' steps
// are shown. Files are reached through the file variable in the program state.
#pragma once

#include "platform/graphics.hpp"
#include "platform/keyboard.hpp"
#include "platform/mouse.hpp"
#include "platform/step_view.hpp"
#include "platform/watch_view.hpp"

namespace gridrace {

struct Platform {
    GraphicsKernel& graphics;
    MouseDevice& mouse;
    // Only the modes that take keys read it; a platform without one has none that types.
    KeyboardDevice& keyboard = NoKeys();
    // Where the frames of the search go, for a run that shows it; null for a run that does not.
    WatchView* watch = nullptr;
    // Whether the user has asked to end the run in a way that is no button (a signal to a run
    // without a window); null where there is no such way. A loop that makes steps without
    // reading the buttons in between (the keys of a scripted drive, the frames of a watched
    // run) asks between any two steps and then ends as the right button ends it.
    bool (*endAsked)() = nullptr;

    bool EndAsked() const { return endAsked != nullptr && endAsked(); }

    // Where a race shows the computers' steps, each for its time; null: they are not held.
    StepView* steps = nullptr;
};

}  // namespace gridrace
