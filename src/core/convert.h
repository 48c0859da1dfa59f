#pragma once

// Conversions between text and numbers with the strictness the settings and
// dialogs rely on. Failures throw EConvertError with a Chinese message that
// quotes the offending text.

#include <QString>
#include <cstdint>
#include <string>

// Optional sign and ASCII decimal digits, within the signed 32-bit range;
// nothing else (no blanks, no hex, not empty). Leading zeros are fine.
std::int32_t StrToInt(const QString &text);

// A text quoted for a message: whole when short; a long one (a value typed or
// pasted by mistake can hold millions of characters, which a message box
// would take minutes to lay out) by its start and its length.
QString QuotedValue(const QString &text);

// As StrToInt, but returns `fallback` where StrToInt would fail.
std::int32_t StrToIntDef(const QString &text, std::int32_t fallback);

// The text with the full-width digits and signs (U+FF10 to U+FF19, U+FF0B,
// U+FF0D) that an input method's full-width mode types turned into the ASCII
// ones they stand for; everything else as it was.
QString HalfWidthDigits(const QString &text);

// Decimal notation with optional sign, fraction and exponent over the whole
// text, "." as the decimal point ("5." and ".5" included); no blanks, no inf
// or nan. A result too large for a double fails; one too small becomes 0.
double StrToFloat(const QString &text);

// Truncates toward zero to a signed 64-bit integer and keeps its low 32 bits;
// a value outside the 64-bit range (or nan) gives 0.
std::uint32_t TruncToLow32(double value);

// A finite double rounded to 15 significant digits, as the program writes
// numbers: `digits` without trailing zeros ("0" for zero), the first digit
// standing for 10^exponent.
struct SignificantDigits
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
};
SignificantDigits RoundTo15Digits(double value);

// How the program writes a value that is not finite: "NAN", "INF", "-INF".
QString NonFiniteText(double value);

// Those digits in plain decimal notation, without an exponent and without a
// separator when no fraction follows: "0.00025", "42", "-3.7".
QString PlainDecimalText(const SignificantDigits &number, const QString &decimalSeparator);
