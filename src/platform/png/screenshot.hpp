// The screen as a PNG file.
#pragma once

#include <string>

#include "platform/graphics.hpp"

namespace gridrace {

// Writes `screen` to `path`: 640 x 480, 4-bit indexed colour with the default palette. Returns
// false with `error` set when the file cannot be written; `what` names the picture there.
bool WriteScreenshot(const Screen& screen, const std::string& path, std::string& error,
                     const char* what = "screenshot");

// The same, but the picture is written whole or not at all: to a new file of its own in the
// folder of `path` first, which then takes the name `path`, replacing what had it (a symbolic
// link is replaced, not followed). When it cannot be written, `path` is as it was and the new
// file is gone again.
bool WriteScreenshotWhole(const Screen& screen, const std::string& path, std::string& error,
                          const char* what);

}  // namespace gridrace
