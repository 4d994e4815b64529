// The mouse driver on interrupt 33h, reached through RaiseInterrupt with a register block.
#pragma once

#include <cstdint>

#include "platform/checks.hpp"

namespace gridrace {

inline constexpr std::uint8_t MouseInterrupt = 0x33;

// Mouse functions (AX on entry).
inline constexpr Word MouseReset = 0;
inline constexpr Word MouseShowCursor = 1;
inline constexpr Word MouseReadButtons = 3;

// Button bits of BX after function 3.
inline constexpr Word LeftButton = 1;
inline constexpr Word RightButton = 2;
inline constexpr Word MiddleButton = 4;

// Ten 16-bit words, in this order, handed to an interrupt and overwritten with what it returns.
struct InterruptRegisters {
    Word ax, bx, cx, dx, bp, si, di, ds, es, flags;
};

struct MouseReading {
    Word buttons;  // bit 0 left, bit 1 right, bit 2 middle
    Word x;
    Word y;
};

// A pointing device as the mouse driver sees it.
class MouseDevice {
public:
    virtual ~MouseDevice() = default;
    // Resets the device; returns false when there is none.
    virtual bool Reset() { return true; }
    virtual void ShowCursor() {}
    // One read of the buttons and the cursor position.
    virtual MouseReading Read() = 0;
};

// Raises interrupt `number` with `regs`. Interrupt 33h is the mouse driver on `mouse`: function 0
// resets (AX FFFFh and BX the button count when a mouse is there, AX 0 otherwise), 1 shows the
// cursor, 3 returns the buttons in BX and the cursor position in CX and DX. Every other interrupt
// or function leaves the registers as they were.
void RaiseInterrupt(MouseDevice& mouse, std::uint8_t number, InterruptRegisters& regs);

}  // namespace gridrace
