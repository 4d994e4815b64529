// Mice without hardware, for headless runs and tests.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/dos_file.hpp"
#include "platform/mouse.hpp"

namespace gridrace {

// Returns the given button states one per read, then the right button alone for ever.
class ScriptedMouse final : public MouseDevice {
public:
    explicit ScriptedMouse(std::vector<Word> states) : states_(std::move(states)) {}

    MouseReading Read() override {
        ++reads_;
        if (next_ < states_.size()) {
            return MouseReading{states_[next_++], 0, 0};
        }
        return MouseReading{RightButton, 0, 0};
    }

    std::size_t Reads() const { return reads_; }
    bool CursorShown() const { return cursorShown_; }
    void ShowCursor() override { cursorShown_ = true; }

private:
    std::vector<Word> states_;
    std::size_t next_ = 0;
    std::size_t reads_ = 0;
    bool cursorShown_ = false;
};

// Holds the left button down until the route file has been written and closed, then presses the
// right button alone: a headless run traces the route once and ends.
class TraceOnceMouse final : public MouseDevice {
public:
    explicit TraceOnceMouse(const TextFile& routeFile) : file_(routeFile) {}

    MouseReading Read() override {
        if (file_.mode == FileMode::Output) {
            sawOutput_ = true;
        }
        bool written = sawOutput_ && file_.mode == FileMode::Closed;
        return MouseReading{written ? RightButton : LeftButton, 0, 0};
    }

private:
    const TextFile& file_;
    bool sawOutput_ = false;
};

}  // namespace gridrace
