#include "keys.h"

#include <Qt>

std::uint16_t Keys::VirtualKey(int qtKey)
{
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return VK_RETURN;
    // Qt's key codes do not fit 16 bits; a code that would wrap onto 13 must
    // not confirm anything.
    const auto code = static_cast<std::uint16_t>(qtKey);
    return code == VK_RETURN ? 0 : code;
}
