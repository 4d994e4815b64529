// The screen as a PNG file.
#pragma once

#include <string>

#include "platform/graphics.hpp"

namespace gridrace {

// Writes `screen` to `path`: 640 x 480, 4-bit indexed colour with the default palette. Returns
// false with `error` set when the file cannot be written; `what` names the picture there.
bool WriteScreenshot(const Screen& screen, const std::string& path, std::string& error,
                     const char* what = "screenshot");

}  // namespace gridrace
