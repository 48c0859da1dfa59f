#include "fontrendering.h"

// Windows draws every face, the program's own included, with the desktop's
// one setting for text (ClearType or not): nothing to set.
bool FontRendering::SetForCarriedSans()
{
    return true;
}
