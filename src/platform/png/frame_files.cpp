/*
 * Saves each shown frame as the next numbered PNG until a write fails.
 */
#include "platform/png/frame_files.hpp"

#include <cstdio>

#include "platform/png/screenshot.hpp"

namespace gridrace {

std::string FrameFileName(const std::string& dir, int number) {
    char name[32];
    // Padded to four digits: 7 gives frame-0007.png, 12345 gives frame-12345.png.
    std::snprintf(name, sizeof name, "frame-%04d.png", number);
    return dir + "/" + name;
}

bool FrameFiles::ShowFrame(std::string_view /*caption*/) {
    if (failed_) {
        return true;
    }
    std::string error;
    if (!WriteScreenshot(kernel_.GetScreen(), FrameFileName(dir_, written_ + 1), error, "frame")) {
        failed_ = true;
        complain_(error + "; no more frames are written");
        return true;
    }
    // Counted only after a successful write, so the numbers have no gaps.
    ++written_;
    return true;
}

}  // namespace gridrace
