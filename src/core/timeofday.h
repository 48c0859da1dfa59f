#pragma once

// The time of day as the clock and the stored times show it: the locale's own
// formats, taken apart into their fields and put together again without the
// time-zone name that every Qt long format carries.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>

// Time of day in the system locale's long time format, without a time-zone
// name (and without the brackets or separator that only served the name).
QString TimeToStr(const QTime &time);

// As above with a given locale, for callers and tests that need one.
QString TimeToStr(const QTime &time, const QLocale &locale);

// The format both use: the locale's long time format without the zone.
QString LongTimeFormat(const QLocale &locale);

// Shorter forms of the locale's time of day for the clock, with seconds and
// without the zone: the short format with seconds added where it has none
// ("AP h:mm" gives "AP h:mm:ss"), and the hours, minutes and seconds alone
// in 24-hour form with the locale's own mark between them ("H.mm.ss").
QString ShortTimeFormatWithSeconds(const QLocale &locale);
QString DigitalTimeFormat(const QLocale &locale);

// The clock's formats from the longest to the shortest, each once.
QStringList ClockFormats(const QLocale &locale);
