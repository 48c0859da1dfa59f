#include "convert.h"

#include "exception.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

QString QuotedValue(const QString &text)
{
    constexpr qsizetype Longest = 60, Shown = 40;
    if (text.size() <= Longest)
        return u'"' + text + u'"';
    // Cut between characters, not inside a surrogate pair.
    qsizetype cut = Shown;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return QStringLiteral("\"%1…\" (共 %2 个字符)").arg(text.left(cut)).arg(text.size());
}

namespace {

[[noreturn]] void failInteger(const QString &text)
{
    throw EConvertError(QStringLiteral("%1 不是有效的整数").arg(QuotedValue(text)).toStdString());
}

[[noreturn]] void failNumber(const QString &text)
{
    throw EConvertError(QStringLiteral("%1 不是有效的数字").arg(QuotedValue(text)).toStdString());
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Parses the integer without throwing, so that StrToIntDef needs no
// exception for its ordinary path.
bool parseInt32(const QString &text, std::int32_t &result)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    if (pos == text.size())
        return false;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        if (!isAsciiDigit(text[pos]))
            return false;
        magnitude = magnitude * 10 + (text[pos].unicode() - u'0');
        if (magnitude > limit)
            return false;
    }
    result = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// The pieces of a decimal number text, as checked by splitDecimal.
struct DecimalParts
{
    std::string ascii; // the text without a plus sign, for the parser
    std::string wholeDigits;
    std::string fractionDigits;
    std::int64_t exponent = 0; // saturated far beyond any double's range
    bool negative = false;
};

// [+-] digits [. digits] [(e|E) [+-] digits], with at least one digit
// before or after the point; the whole text and nothing else.
bool splitDecimal(const QString &text, DecimalParts &parts)
{
    qsizetype pos = 0;
    const qsizetype size = text.size();
    auto takeDigits = [&](std::string *into) {
        const qsizetype start = pos;
        while (pos < size && isAsciiDigit(text[pos])) {
            if (into)
                into->push_back(static_cast<char>(text[pos].unicode()));
            ++pos;
        }
        return pos - start;
    };

    if (pos < size && (text[pos] == u'+' || text[pos] == u'-')) {
        parts.negative = text[pos] == u'-';
        ++pos;
    }
    qsizetype mantissaDigits = takeDigits(&parts.wholeDigits);
    if (pos < size && text[pos] == u'.') {
        ++pos;
        mantissaDigits += takeDigits(&parts.fractionDigits);
    }
    if (mantissaDigits == 0)
        return false;
    if (pos < size && (text[pos] == u'e' || text[pos] == u'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < size && (text[pos] == u'+' || text[pos] == u'-')) {
            negativeExponent = text[pos] == u'-';
            ++pos;
        }
        std::string exponentDigits;
        if (takeDigits(&exponentDigits) == 0)
            return false;
        for (char digit : exponentDigits) {
            if (parts.exponent < 1000000000)
                parts.exponent = parts.exponent * 10 + (digit - '0');
        }
        if (negativeExponent)
            parts.exponent = -parts.exponent;
    }
    if (pos != size)
        return false;
    parts.ascii = text.toStdString(); // only ASCII is left by now
    if (parts.ascii.front() == '+')
        parts.ascii.erase(0, 1); // from_chars takes a minus sign only
    return true;
}

// Decimal position of the leading digit (0 for units, -1 for tenths), for
// telling an overflow from an underflow. The mantissa is not zero here.
std::int64_t leadingDigitPower(const DecimalParts &parts)
{
    const auto firstWhole = parts.wholeDigits.find_first_not_of('0');
    if (firstWhole != std::string::npos)
        return static_cast<std::int64_t>(parts.wholeDigits.size() - firstWhole - 1) + parts.exponent;
    const auto firstFraction = parts.fractionDigits.find_first_not_of('0');
    return -static_cast<std::int64_t>(firstFraction + 1) + parts.exponent;
}

} // namespace

std::int32_t StrToInt(const QString &text)
{
    std::int32_t result = 0;
    if (!parseInt32(text, result))
        failInteger(text);
    return result;
}

std::int32_t StrToIntDef(const QString &text, std::int32_t fallback)
{
    std::int32_t result = 0;
    return parseInt32(text, result) ? result : fallback;
}

QString HalfWidthDigits(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        const char16_t code = c.unicode();
        if (code >= u'\uFF10' && code <= u'\uFF19')
            c = QChar(u'0' + (code - u'\uFF10'));
        else if (code == u'\uFF0B')
            c = u'+';
        else if (code == u'\uFF0D')
            c = u'-';
    }
    return result;
}

double StrToFloat(const QString &text)
{
    DecimalParts parts;
    if (!splitDecimal(text, parts))
        failNumber(text);
    // from_chars ignores the C locale, which Qt sets from the environment.
    double result = 0;
    const char *begin = parts.ascii.data();
    const char *end = begin + parts.ascii.size();
    const auto [stop, error] = std::from_chars(begin, end, result);
    if (error == std::errc::result_out_of_range) {
        if (leadingDigitPower(parts) >= 0)
            failNumber(text);
        return parts.negative ? -0.0 : 0.0; // too small for a double: zero
    }
    if (error != std::errc() || stop != end || !std::isfinite(result))
        failNumber(text);
    return result;
}

std::uint32_t TruncToLow32(double value)
{
    // -2^63 is representable, 2^63 is not; nan fails both tests.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

SignificantDigits RoundTo15Digits(double value)
{
    // d.dddddddddddddde±x, independent of the C locale.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    if (error != std::errc())
        return {};
    const std::string scientific(buffer, end);
    const auto e = scientific.find('e');

    SignificantDigits number;
    number.negative = scientific[0] == '-';
    number.digits = scientific.substr(number.negative ? 1 : 0, e - (number.negative ? 1 : 0));
    number.digits.erase(1, 1); // the point after the first digit
    number.exponent = std::atoi(scientific.c_str() + e + 1);

    const auto lastSignificant = number.digits.find_last_not_of('0');
    if (lastSignificant == std::string::npos)
        return {}; // zero, also negative zero
    number.digits.erase(lastSignificant + 1);
    return number;
}

QString NonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

QString PlainDecimalText(const SignificantDigits &number, const QString &decimalSeparator)
{
    if (number.digits.empty())
        return QStringLiteral("0");
    const std::string &digits = number.digits;
    std::string whole;
    std::string fraction;
    const int wholeDigits = number.exponent + 1;
    if (wholeDigits <= 0) {
        whole = "0";
        fraction = std::string(static_cast<std::size_t>(-wholeDigits), '0') + digits;
    } else if (static_cast<std::size_t>(wholeDigits) >= digits.size()) {
        whole = digits + std::string(static_cast<std::size_t>(wholeDigits) - digits.size(), '0');
    } else {
        whole = digits.substr(0, static_cast<std::size_t>(wholeDigits));
        fraction = digits.substr(static_cast<std::size_t>(wholeDigits));
    }

    QString text = QString::fromLatin1(whole);
    if (!fraction.empty())
        text += decimalSeparator + QString::fromLatin1(fraction);
    return number.negative ? u'-' + text : text;
}
