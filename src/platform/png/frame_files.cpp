/*
 * Saves the screen under the next frame number at each ShowFrame, and looks in a folder for a file
 * named like such a frame; one failed write sets failed_, which stops further writes but not the
 * run.
 */
#include "platform/png/frame_files.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/os_file.hpp"
#include "platform/png/screenshot.hpp"

namespace gridrace {

namespace {

// Whether `name` is frame-*.png, in any case of letters, as a folder on Windows takes it.
bool IsFrameName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    // With nothing between the two parts, frame-.png has exactly 10 characters and passes.
    return name.size() >= 10 && name.starts_with("frame-") && name.ends_with(".png");
}

}  // namespace

std::string FrameFileName(const std::string& dir, int number) {
    char name[32];
    // Four digits at least: 7 gives frame-0007.png, 12345 gives frame-12345.png.
    std::snprintf(name, sizeof name, "frame-%04d.png", number);
    return dir + "/" + name;
}

std::string FrameFileIn(const std::string& dir) {
    std::vector<std::string> names;
    ListFolder(dir.c_str(), names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (IsFrameName(name)) {
            return name;
        }
    }
    return std::string();
}

bool FrameFiles::ShowFrame(std::string_view /*caption*/) {
    if (failed_) {
        return true;
    }
    std::string error;
    if (!WriteScreenshotWhole(kernel_.GetScreen(), FrameFileName(dir_, written_ + 1), error,
                              "frame")) {
        failed_ = true;
        complain_(error + "; no more frames are written");
        return true;
    }
    // Counted only after a successful write, so Written() leaves out the frame that failed.
    ++written_;
    return true;
}

}  // namespace gridrace
