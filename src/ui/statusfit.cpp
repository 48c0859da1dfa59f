#include "statusfit.h"

#include "look.h"
#include "timeofday.h"

#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QTime>

#include <algorithm>
#include <limits>

namespace StatusFit {
namespace {

// Times of day that the clock's text is widest at in the face: every hour
// (its digits and the morning or afternoon marker), with the minutes and
// seconds drawn from the locale's widest digits.
QList<QTime> widestTimes(const QLocale &locale, const QFontMetrics &metrics)
{
    const auto widestDigit = [&](int from, int to) {
        int widest = from;
        for (int digit = from + 1; digit <= to; ++digit)
            if (metrics.horizontalAdvance(locale.toString(digit)) > metrics.horizontalAdvance(locale.toString(widest)))
                widest = digit;
        return widest;
    };
    const int ones = widestDigit(0, 9);
    QList<QTime> times;
    for (int tens : {widestDigit(0, 5), widestDigit(1, 5)})
        for (int hour = 0; hour < 24; ++hour)
            times.append(QTime(hour, tens * 10 + ones, tens * 10 + ones));
    return times;
}

// The smallest the status texts are drawn at.
constexpr int smallestPixels = 9;
// The least room left between a status text and the next on its row.
constexpr int gap = 6;

} // namespace

// The first of the locale's clock formats (longest first) whose every time of
// day fits in the room, in the clock's face. Where even the shortest does not
// (the face at hand draws the locale's own digits wide, as the boxes of
// characters it lacks), the shortest with the digits 0 to 9.
ClockForm FittingClockForm(const QLocale &locale, const QLabel *clock, int room)
{
    const QFontMetrics metrics(clock->font());
    const auto textWidth = [&](const QString &text) {
        return metrics.boundingRect(QRect(), Qt::TextSingleLine, text).width();
    };
    // What the label adds around its text: margins and indent.
    const int around = clock->sizeHint().width() - textWidth(clock->text());
    const auto fits = [&](const QLocale &digits, const QString &format) {
        const QList<QTime> times = widestTimes(digits, metrics);
        return std::all_of(times.cbegin(), times.cend(), [&](const QTime &time) {
            return around + textWidth(digits.toString(time, format)) <= room;
        });
    };
    const QStringList formats = ClockFormats(locale);
    for (const QString &format : formats)
        if (fits(locale, format))
            return {locale, format};
    return {QLocale::c(), formats.last()};
}

// A status text sizes itself to its text, in the designed face where that
// ends before the next text on its row; a longer one (4294967291 seconds
// left, from a stored length of -5) is drawn smaller, still whole and on the
// same middle line, and never runs into its neighbour.
void Fit(QLabel *label, std::initializer_list<QLabel *> row)
{
    const QRect own = label->geometry();
    int room = std::numeric_limits<int>::max();
    for (const QLabel *other : row) {
        const QRect theirs = other->geometry();
        if (other != label && theirs.left() > own.left() && theirs.top() <= own.bottom()
            && theirs.bottom() >= own.top())
            room = std::min(room, theirs.left() - gap - own.left());
    }
    QFont face = Look::Face(Look::Clerical, DesignedPixels);
    label->setFont(face);
    const int designedHeight = label->sizeHint().height();
    while (label->sizeHint().width() > room && face.pixelSize() > smallestPixels) {
        face.setPixelSize(face.pixelSize() - 1);
        label->setFont(face);
    }
    label->setGeometry(own.left(), own.top(), std::min(label->sizeHint().width(), room), designedHeight);
}

} // namespace StatusFit
