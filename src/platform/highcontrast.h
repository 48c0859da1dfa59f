#pragma once

// Whether the person has asked the system for high contrast: Windows' own
// setting (SPI_GETHIGHCONTRAST), not merely dark colours, which a person may
// choose for looks alone. While it is on, the windows show the system's
// colours in place of their designed ones.

namespace HighContrast {

bool On();

} // namespace HighContrast
