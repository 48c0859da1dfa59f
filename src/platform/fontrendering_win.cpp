#include "fontrendering.h"

// Windows smooths every face, the program's own included, with the desktop's
// one setting for text (ClearType or not): nothing to set for the face.
bool FontRendering::SetForCarriedSans()
{
    return true;
}

// Drawn unhinted, as the face it was cut from is drawn on Linux: hinted by
// Windows at the forms' small sizes its strokes break apart (软件 reads as 纹Ŋ).
// Qt then draws it through DirectWrite.
QFont::HintingPreference FontRendering::CarriedSansHinting()
{
    return QFont::PreferNoHinting;
}
