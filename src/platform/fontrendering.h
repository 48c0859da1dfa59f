#pragma once

// The program's cut of the ordinary face is drawn as the installed face it
// was cut from is drawn on the platform. One file per platform implements it.

#include <QFont>

namespace FontRendering {
// Gives the carried face ("Moravel Sans") its rendering settings; false when
// they could not be set, and the face is then not to be used.
bool SetForCarriedSans();

// The hinting every font drawn in the carried face asks for.
QFont::HintingPreference CarriedSansHinting();
} // namespace FontRendering
