// Prints every character that the clock can show in any locale Qt knows, in
// any of its forms: the clock is set in the clerical face, and the face is cut
// down to the characters the program sets in it.
#include "timeofday.h"

#include <QLocale>
#include <QSet>
#include <QTime>

#include <algorithm>

#include <cstdio>

int main()
{
    QSet<char32_t> seen;
    const QList<QTime> times{QTime(1, 23, 45),  QTime(6, 7, 8),  QTime(9, 0, 0),
                             QTime(12, 59, 59), QTime(13, 0, 0), QTime(23, 0, 0)};
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale &locale : locales)
        for (const QString &format : ClockFormats(locale))
            for (const QTime &time : times)
                for (char32_t c : locale.toString(time, format).toUcs4())
                    seen.insert(c);
    QList<char32_t> sorted(seen.begin(), seen.end());
    std::sort(sorted.begin(), sorted.end());
    QString text;
    for (char32_t c : sorted)
        if (c >= 0x20)
            text += QString::fromUcs4(&c, 1);
    const QByteArray bytes = text.toUtf8() + '\n';
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) ? 0 : 1;
}
