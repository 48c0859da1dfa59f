#pragma once

// Where the windows go. Their designed places are measured from the primary
// monitor's top-left corner, as Windows measures every place on the screen,
// whatever monitors lie left of or above it. Those places assume a large
// screen: on a small one, or one with a large scale, each window is moved
// just enough to lie within its monitor's available area, its top-left corner
// kept visible first. The fixed dialogs are never resized; the main window,
// which can be, is made smaller where it is larger than the area, down to the
// least size its layout shows whole.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace Placement {

// The monitor that designed places belong to: the primary one (the X
// server's primary output; without one, the screen Qt takes as primary).
// Where that screen is the whole desktop around several monitors, the
// monitor at its top-left corner, else the nearest to it.
QScreen *PrimaryMonitor();

// Of monitors (each a screen's geometry) and the primary screen's geometry,
// the index of the monitor that stands for the primary one, as above; -1
// when there is none.
int PrimaryIndex(const QList<QRect> &monitors, const QRect &primary);

// Puts the top-level window at its designed place: `designed` from the
// primary monitor's top-left corner. Its showing fits it on screen.
void PlaceAsDesigned(QWidget *window, QPoint designed);

// Centres the top-level window, frame included where its size is known, on
// the primary monitor.
void CentreOnPrimary(QWidget *window);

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
// within it, and makes it smaller first where it can be and must. A window as
// large as the area along a side keeps on it what the window system draws
// beyond the frame Qt knows, too.
void FitOnScreen(QWidget *window);

// Keeps the top-level window on screen: at every showing, and once more when
// the window system has put a frame around it and so made it larger.
void KeepOnScreen(QWidget *window);

} // namespace Placement
