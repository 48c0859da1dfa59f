#pragma once

// Conversions between text and numbers with the strictness the settings and
// dialogs rely on. Failures throw EConvertError with a Chinese message that
// quotes the offending text.

#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>

// Optional sign and ASCII decimal digits, within the signed 32-bit range;
// nothing else (no blanks, no hex, not empty). Leading zeros are fine.
std::int32_t StrToInt(const QString &text);

// As StrToInt, but returns `fallback` where StrToInt would fail.
std::int32_t StrToIntDef(const QString &text, std::int32_t fallback);

// Decimal notation with optional sign, fraction and exponent over the whole
// text, "." as the decimal point ("5." and ".5" included); no blanks, no inf
// or nan. A result too large for a double fails; one too small becomes 0.
double StrToFloat(const QString &text);

// Truncates toward zero to a signed 64-bit integer and keeps its low 32 bits;
// a value outside the 64-bit range (or nan) gives 0.
std::uint32_t TruncToLow32(double value);

// Time of day in the system locale's long time format, without a time-zone
// name (and without the brackets or separator that only served the name).
QString TimeToStr(const QTime &time);

// As above with a given locale, for callers and tests that need one.
QString TimeToStr(const QTime &time, const QLocale &locale);
