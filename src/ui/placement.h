#pragma once

// Where the windows go. Their designed places assume a large screen: on a
// small one, or one with a large scale, each window is moved just enough to
// lie within its monitor's available area, its top-left corner kept visible
// first. The fixed dialogs are never resized; the main window, which can be,
// is made smaller where it is larger than the area.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace Placement {

// Where a window of that outer size goes when it should go to `wanted`: there
// when it lies within the area; else moved just enough to lie within it, and
// when it is larger than the area, with its top-left corner at the area's.
QPoint Within(const QRect &area, QPoint wanted, QSize outer);

// The outer size a window gets in an area: as it is where it fits; else,
// unless it is fixed (its minimum and maximum alike), no larger than the area
// along each side where it is too large, and no smaller than its minimum.
QSize Shrunk(QSize area, QSize outer, QSize minimum, QSize maximum);

// Moves the top-level window, frame included, into the available area of the
// monitor it belongs on (the one under its centre) when it does not lie
// within it, and makes it smaller first where it can be and must.
void FitOnScreen(QWidget *window);

// Keeps the top-level window on screen: at every showing, and once more when
// the window system has put a frame around it and so made it larger.
void KeepOnScreen(QWidget *window);

} // namespace Placement
