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

// How far the window, as the window system draws it, reaches beyond the
// available area of the monitor under its centre, side by side, in the
// window's own (scaled) pixels rounded up; none where it lies within it, or
// where the window system draws no more than Qt counts in its frame. Qt on
// Windows leaves a window's sizing borders out of its frame, as Windows 10
// draws them invisible; without the desktop window manager (Wine) they are
// drawn.
QMargins Overhang(const QWidget *window);

} // namespace WindowFrame
