/*
 * Supplies one shared keyboard without keys, built on first call.
 */
#include "platform/keyboard.hpp"

namespace gridrace {

KeyboardDevice& NoKeys() {
    static NoKeyboard none;
    return none;
}

}  // namespace gridrace
