#include "windowframe.h"

// Windows draws the frame itself, and Qt knows it as soon as the window exists.
QMargins WindowFrame::FromWindowManager(const QWidget *)
{
    return {};
}
