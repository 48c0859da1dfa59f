#pragma once

// How the main window's status texts and clock fit their rows: a longer text
// is drawn smaller rather than run into its neighbour, and the clock takes the
// longest of the locale's time formats that fits.

#include <QLocale>
#include <QString>

#include <initializer_list>

class QLabel;

namespace StatusFit {

// The status texts' designed height in pixels.
constexpr int DesignedPixels = 19;

// How the clock writes the time: a format and the locale whose digits and
// words it uses.
struct ClockForm
{
    QLocale locale;
    QString format;
};

// The form in which every time of day fits `room` pixels in the clock's
// label (its face, margins and indent).
ClockForm FittingClockForm(const QLocale &locale, const QLabel *clock, int room);

// Sizes `label`, one of the status texts of `row`, to its text, smaller where
// the text would reach the next text on its row.
void Fit(QLabel *label, std::initializer_list<QLabel *> row);

} // namespace StatusFit
