#pragma once

// Fonts and colours of the form descriptions, set as QFont and QPalette:
// Qt's style-sheet engine would do the same job at many times the cost.

#include <QColor>
#include <QFont>
#include <QString>

class QGroupBox;
class QWidget;

namespace Look {

// The designed faces; InstallFonts maps them onto the faces at hand.
inline const QString SansSerif = QStringLiteral("MS Sans Serif");
inline const QString Clerical = QStringLiteral("隶书");
// The program's own cut of the ordinary face, standing in for SansSerif.
inline const QString CarriedSans = QStringLiteral("Moravel Sans");

// Colours that recur in the form descriptions.
inline const QColor TitleStrip{242, 253, 251};
inline const QColor DialogFace{238, 238, 238};
inline const QColor DrillArea{183, 191, 211};

// While the person has Windows' high contrast on, every window shows the
// system's colours (its palette) instead of the designed fills and inks: the
// boxes, buttons and texts too, and what the design marks in colour (the
// error flag, the rating) in the system's highlight. Set once at start-up,
// before any window is made.
void UseSystemColours(bool use);
bool UsesSystemColours();

// The fill shown for a designed one: itself, or the system's window colour.
QColor Shown(const QColor &designed);

// A face at a character height in pixels, as the form descriptions give them.
QFont Face(const QString &family, int pixels, bool bold = false);

// The widget paints its background in the colour (its children that paint
// none show it too). The palette's window text, drawn on it by the widget
// and its children, stays readable there whatever the desktop's palette.
void Fill(QWidget *widget, const QColor &colour);

// The widget's text in the colour. A box that paints its own base gets one
// the colour reads on. (The system's text colour, in high contrast.)
void Ink(QWidget *widget, const QColor &colour);

// A text that must stand out from the ordinary ones: in the colour, or in
// the system's highlighted text on its highlight, in high contrast.
void Mark(QWidget *widget, const QColor &colour);

// The contrast ratio of two colours, from 1 to 21 (as WCAG reckons it).
double Contrast(const QColor &a, const QColor &b);

// The text colour where it reads on the fill (4.5:1 or more); else the
// classic black, or white on a fill black does not read on.
QColor ReadableOn(const QColor &fill, const QColor &text);

// The same for a mark that is not text, such as a focus ring (3:1 or more).
QColor VisibleOn(const QColor &fill, const QColor &mark);

// A contact link: underlined, blue, in the given face.
void Link(QWidget *widget, QFont face);

// The group box's title placed as the designed look has it.
void PlaceGroupTitles(QGroupBox *group);

} // namespace Look
