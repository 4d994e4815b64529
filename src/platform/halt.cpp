/*
 * Turns a failed check into an exception and its message.
 */
#include "platform/halt.hpp"

#include <cstdio>

namespace gridrace {

std::string RunTimeError::Output() const {
    char number[8];
    // At least three digits: 5 prints as 005, and 65535 still fits.
    std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(code_));
    return std::string("Runtime error ") + number + " at " + location_ + ".\r\n";
}

void RunError(std::uint16_t code, const char* location) { throw RunTimeError(code, location); }

}  // namespace gridrace
