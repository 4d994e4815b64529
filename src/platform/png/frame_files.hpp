// The frames of a watched run as numbered PNG files, for runs that nobody watches live.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/graphics.hpp"
#include "platform/watch_view.hpp"

namespace gridrace {

// Writes every frame as `dir`/frame-0001.png upwards, the screen as a screenshot is written,
// without pausing. Each frame is written whole or not at all (WriteScreenshotWhole). A frame
// that cannot be written is one line to `complain` and the end of the frames; the run goes on.
class FrameFiles final : public WatchView {
public:
    FrameFiles(const GraphicsKernel& kernel, std::string dir,
               std::function<void(const std::string&)> complain)
        : kernel_(kernel), dir_(std::move(dir)), complain_(std::move(complain)) {}

    bool ShowFrame(std::string_view caption) override;

    // Frames written so far.
    int Written() const { return written_; }

private:
    const GraphicsKernel& kernel_;
    std::string dir_;
    std::function<void(const std::string&)> complain_;
    int written_ = 0;
    bool failed_ = false;
};

// The name of frame `number` (from 1) in `dir`.
std::string FrameFileName(const std::string& dir, int number);

// The first name, in byte order, of a file in the folder `dir` that is named as a frame
// (frame-*.png, in any case of letters); "" when there is none or the folder cannot be read.
std::string FrameFileIn(const std::string& dir);

}  // namespace gridrace
