#pragma once

// Key codes as the windows' key-down handlers see them: the platform's
// virtual-key numbers, in which Return and keypad Enter are both 13.

#include <Qt>

#include <cstdint>

namespace Keys {

// By the name the handlers were written with (<windows.h> makes it a macro:
// the two do not meet in one file).
inline constexpr std::uint16_t VK_RETURN = 13;

// The handlers' code of a Qt key (Qt::Key): VK_RETURN for Return and keypad
// Enter, another code for every other key.
std::uint16_t VirtualKey(int qtKey);

// Whether a key came from the numeric keypad as a navigation key (Home, an
// arrow, Insert, Delete, the 5's Clear...): what the keypad sends in place
// of its digits and decimal key while NumLock is off.
bool IsKeypadNavigation(int qtKey, Qt::KeyboardModifiers modifiers);

// Whether a key is Shift+Space, the full/half-width key of Chinese input
// methods, which their users press by habit where no input method listens.
bool IsWidthToggle(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace Keys
