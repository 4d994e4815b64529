// The keyboard as the BIOS keyboard service offers it: whether a key is waiting, and which one.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/checks.hpp"

namespace gridrace {

// Keys are their character codes, as the keyboard service gives them: the printable characters
// as themselves (the keypad's digits as digits), and these.
inline constexpr Word KeyBackspace = 8;
inline constexpr Word KeyReturn = 13;

// The keys pressed and not yet read, oldest first.
class KeyboardDevice {
public:
    virtual ~KeyboardDevice() = default;
    // True when a key waits to be read. Never waits itself.
    virtual bool KeyWaiting() = 0;
    // Takes the oldest key waiting; 0 when none waits (it never waits for one).
    virtual Word ReadKey() = 0;
};

// A keyboard that nobody types on.
class NoKeyboard final : public KeyboardDevice {
public:
    bool KeyWaiting() override { return false; }
    Word ReadKey() override { return 0; }
};

// The one keyboard of a platform that has none.
KeyboardDevice& NoKeys();

// Gives the keys of a list, one per read, then none: a script's keys, for headless runs and
// tests.
class ScriptedKeyboard final : public KeyboardDevice {
public:
    explicit ScriptedKeyboard(std::vector<Word> keys) : keys_(std::move(keys)) {}

    bool KeyWaiting() override { return next_ < keys_.size(); }
    Word ReadKey() override { return next_ < keys_.size() ? keys_[next_++] : 0; }
    // Keys read so far.
    std::size_t Read() const { return next_; }

private:
    std::vector<Word> keys_;
    std::size_t next_ = 0;
};

}  // namespace gridrace
