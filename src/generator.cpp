#include "generator.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

std::uint64_t randState = 0;

constexpr std::uint32_t multiplier32 = 22695477; // 0x015A4E35
constexpr std::uint64_t multiplier64 = 0x0000015A00004E35;

std::uint32_t lowWord()
{
    return static_cast<std::uint32_t>(randState);
}

// w + d x 0.1 rounded once to the nearest double. In double arithmetic it
// would be rounded twice (the product, then the sum) and miss the nearest
// double for 1.7 and 1.9, so the sum is formed exactly: it needs at most 63
// significant bits.
double withTenths(std::uint32_t whole, std::uint32_t tenths)
{
    if constexpr (LDBL_MANT_DIG >= 64) {
        const long double sum =
            static_cast<long double>(whole) + static_cast<long double>(tenths) * static_cast<long double>(0.1);
        return static_cast<double>(sum);
    } else {
        // 0.1 as a double is m / 2^56 with a 53-bit m, so the sum is an
        // integer count of 2^-56 below 2^63, and its conversion to double is
        // the one rounding.
        const auto m = static_cast<std::uint64_t>(std::ldexp(0.1, 56));
        const std::uint64_t scaled = (static_cast<std::uint64_t>(whole) << 56) + tenths * m;
        return std::ldexp(static_cast<double>(scaled), -56);
    }
}

} // namespace

void SeedRand(std::uint32_t seed)
{
    randState = seed;
    Rand15();
}

std::uint32_t Rand15()
{
    const std::uint32_t low = lowWord() * multiplier32 + 1;
    randState = (randState & 0xFFFFFFFF00000000ULL) | low;
    return (low >> 16) & 0x7FFF;
}

std::uint32_t Rand31()
{
    randState = randState * multiplier64 + 1;
    return static_cast<std::uint32_t>(randState >> 32) & 0x7FFFFFFF;
}

double DrawNumber(int kind)
{
    const std::uint32_t whole = Rand31() % 100;
    switch (kind) {
    case 2:
        if (Rand15() % 2 == 1)
            return withTenths(whole, Rand15() % 10);
        return whole;
    case 3:
        return withTenths(whole, Rand15() % 10);
    case 4:
        return whole + 0.5;
    case 5:
        return Rand15() % 2 == 1 ? whole + 0.5 : whole;
    default:
        return whole;
    }
}

QString NumberText(double value, const QString &decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    // d.dddddddddddddde±x: the value rounded to 15 significant digits,
    // independent of the C locale.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    if (error != std::errc())
        return QString();
    const std::string scientific(buffer, end);
    const auto e = scientific.find('e');
    const bool negative = scientific[0] == '-';
    std::string digits = scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.erase(1, 1); // the point after the first digit
    const int exponent = std::atoi(scientific.c_str() + e + 1);

    const auto lastSignificant = digits.find_last_not_of('0');
    if (lastSignificant == std::string::npos)
        return QStringLiteral("0"); // zero, also negative zero
    digits.erase(lastSignificant + 1);

    // The first digit stands for 10^exponent.
    std::string whole;
    std::string fraction;
    const int wholeDigits = exponent + 1;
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
        text += (decimalSeparator.isEmpty() ? QStringLiteral(".") : decimalSeparator) + QString::fromLatin1(fraction);
    return negative ? u'-' + text : text;
}
