#pragma once

// Opens a link with the desktop's handler for its scheme; nothing is run
// through a shell. Failures are silent: the caller relies on nothing.

#include <QString>

namespace Shell {
void OpenLink(const QString &url);
}
