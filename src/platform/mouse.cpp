/*
 * Translates an interrupt call with a register block into calls on a mouse device, and writes the
 * answers back into the registers.
 */
#include "platform/mouse.hpp"

namespace gridrace {

void RaiseInterrupt(MouseDevice& mouse, std::uint8_t number, InterruptRegisters& regs) {
    if (number != MouseInterrupt) {
        return;
    }
    switch (regs.ax) {
        case MouseReset:
            if (mouse.Reset()) {
                regs.ax = 0xFFFF;
                regs.bx = 3;
            } else {
                // BX keeps what the caller put there; only AX tells that no mouse answered.
                regs.ax = 0;
            }
            break;
        case MouseShowCursor:
            mouse.ShowCursor();
            break;
        case MouseReadButtons: {
            MouseReading reading = mouse.Read();
            regs.bx = reading.buttons;
            regs.cx = reading.x;
            regs.dx = reading.y;
            break;
        }
        default:
            break;
    }
}

}  // namespace gridrace
