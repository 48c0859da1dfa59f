#include "keys.h"

std::uint16_t Keys::VirtualKey(int qtKey)
{
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return VK_RETURN;
    // Qt's key codes do not fit 16 bits; a code that would wrap onto 13 must
    // not confirm anything.
    const auto code = static_cast<std::uint16_t>(qtKey);
    return code == VK_RETURN ? 0 : code;
}

bool Keys::IsKeypadNavigation(int qtKey, Qt::KeyboardModifiers modifiers)
{
    switch (qtKey) {
    case Qt::Key_Clear: // only the keypad's 5 sends it, and not everywhere with the keypad flag
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        return modifiers.testFlag(Qt::KeypadModifier);
    default:
        return false;
    }
}

bool Keys::IsWidthToggle(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // A keypad that has a space key flags it; it toggles all the same.
    return qtKey == Qt::Key_Space && (modifiers & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}
