#include "platform/graphics.hpp"

#include <cstring>

namespace gridrace {

void GraphicsKernel::InitGraph(Int16& driver, Int16& mode, std::string_view directory) {
    if (active_) {
        return;
    }
    if (adapter_ == nullptr || !adapter_->Open(directory, *this)) {
        driver = NotDetected;
        return;
    }
    // Until the first start-up nothing can draw, so the screen is still as the kernel was made
    // with it: all colour 0.
    if (everStarted_) {
        std::memset(screen_.pixels, 0, sizeof screen_.pixels);
    }
    changed_ = true;
    driver = VgaDriver;
    mode = VgaHiMode;
    active_ = true;
    everStarted_ = true;
}

void GraphicsKernel::LeaveGraphics() {
    if (!active_) {
        return;
    }
    active_ = false;
    adapter_->Close();
}

}  // namespace gridrace
