#include "highcontrast.h"

// The desktops here have no one setting that every program is asked to
// honour: the designed look stays, made readable on a dark palette.
bool HighContrast::On()
{
    return false;
}
