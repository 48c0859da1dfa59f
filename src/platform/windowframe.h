#pragma once

// The frame a window manager put around a top-level window, as the window
// manager itself tells it. Qt learns a frame only from the window's moves and
// resizes; a frame completed after the last of them stays unknown to Qt.

#include <QMargins>

class QWidget;

namespace WindowFrame {

// The frame in the window's own (scaled) pixels, or none where the window
// system does not tell it.
QMargins FromWindowManager(const QWidget *window);

} // namespace WindowFrame
