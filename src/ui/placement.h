#pragma once

// Where the windows go. Their designed places assume a large screen: on a
// small one, or one with a large scale, each window is moved (never resized)
// just enough to lie within the screen's available area, its top-left
// corner kept visible first.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace Placement {

// Where a window of that outer size goes when it should go to `wanted`: there
// when it lies within the area; else moved just enough to lie within it, and
// when it is larger than the area, with its top-left corner at the area's.
QPoint Within(const QRect &area, QPoint wanted, QSize outer);

// Moves the top-level window, frame included, into the available area of its
// screen when it does not lie within it.
void FitOnScreen(QWidget *window);

// Keeps the top-level window on screen: at every showing, and once more when
// the window system has put a frame around it and so made it larger.
void KeepOnScreen(QWidget *window);

} // namespace Placement
