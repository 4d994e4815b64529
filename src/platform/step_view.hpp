// Where the steps that nobody makes at the controls (a computer's, in a race) are shown for a
// moment, so that the user sees them one by one.
#pragma once

#include <string_view>

namespace gridrace {

class StepView {
public:
    virtual ~StepView() = default;

    // The screen as it stands shows such a step; `caption` says what comes next ("car 2 (you) to
    // move"). Returns once it has been shown for its time, at once where nobody looks. False when
    // the user asked meanwhile to end the run (the right button, the window closed, a signal).
    virtual bool ShowStep(std::string_view caption) = 0;
};

}  // namespace gridrace
