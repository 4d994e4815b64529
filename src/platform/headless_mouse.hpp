// Mice without hardware, for headless runs and tests.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/dos_file.hpp"
#include "platform/keyboard.hpp"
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
//
// Given the trace position as well, it also presses the right button when a step has left the
// trace where it was (a crashed cell whose velocity stays 0,0): from then on every step would do
// the same and the route would never be written. Without it, such a trace goes on for ever, as
// it does while a user holds the button.
class TraceOnceMouse final : public MouseDevice {
public:
    explicit TraceOnceMouse(const TextFile& routeFile) : routeClosed_(routeFile) {}
    TraceOnceMouse(const TextFile& routeFile, const Int16& traceRow, const Int16& traceCol)
        : routeClosed_(routeFile), row_(&traceRow), col_(&traceCol) {}

    MouseReading Read() override {
        if (routeClosed_.Closed()) {
            return MouseReading{RightButton, 0, 0};
        }
        if (row_ != nullptr) {
            const bool moved = reads_ == 0 || *row_ != lastRow_ || *col_ != lastCol_;
            ++reads_;
            lastRow_ = *row_;
            lastCol_ = *col_;
            if (!moved) {
                stoodStill_ = true;
                return MouseReading{RightButton, 0, 0};
            }
        }
        return MouseReading{LeftButton, 0, 0};
    }

    // Whether the right button came because the trace stood still.
    bool StoodStill() const { return stoodStill_; }

private:
    CloseWatch routeClosed_;
    const Int16* row_ = nullptr;
    const Int16* col_ = nullptr;
    bool stoodStill_ = false;
    std::size_t reads_ = 0;
    Int16 lastRow_ = 0;
    Int16 lastCol_ = 0;
};

// Presses nothing while a key waits on `keys`, then the right button alone for ever: a scripted
// drive takes every key of its script and ends.
class UntilKeysReadMouse final : public MouseDevice {
public:
    explicit UntilKeysReadMouse(KeyboardDevice& keys) : keys_(keys) {}

    MouseReading Read() override {
        // The buttons are up at the first read: a press needs a release before it.
        const bool first = first_;
        first_ = false;
        return MouseReading{first || keys_.KeyWaiting() ? Word{0} : RightButton, 0, 0};
    }

private:
    KeyboardDevice& keys_;
    bool first_ = true;
};

}  // namespace gridrace
