/*
 * Maps a Qt key and its keypad flag to a virtual-key number by ranges for digits and letters and a
 * switch for the rest; a result of 0 means no match.
 */
#include "KeyCodes.h"

namespace kx {

unsigned short VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers) {
    bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Key_3 gives 0x33 from the main row and 0x63 with the keypad flag. Apart from digits, the
    // flag matters here for plus and minus.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<unsigned short>(keypad ? 0x60 + (key - Qt::Key_0) : 0x30 + (key - Qt::Key_0));
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned short>(0x41 + (key - Qt::Key_A));
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Plus: return keypad ? 0x6B : 0xBB;
    case Qt::Key_Minus: return keypad ? 0x6D : 0xBD;
    default: return 0;
    }
}

}  // namespace kx
