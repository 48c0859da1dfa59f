#include "generator.h"

#include "convert.h"

#include <cmath>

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
// double for 1.7 and 1.9, so the sum is formed exactly in integers: 0.1 as a
// double is m / 2^56 with a 53-bit m, so the sum is a whole count of 2^-56
// below 2^63, and its conversion to double is the one rounding. (A long
// double would do the same only where it has 64 bits of mantissa.)
double withTenths(std::uint32_t whole, std::uint32_t tenths)
{
    const auto m = static_cast<std::uint64_t>(std::ldexp(0.1, 56));
    const std::uint64_t scaled = (static_cast<std::uint64_t>(whole) << 56) + tenths * m;
    return std::ldexp(static_cast<double>(scaled), -56);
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
    if (!std::isfinite(value))
        return NonFiniteText(value);
    return PlainDecimalText(RoundTo15Digits(value),
                            decimalSeparator.isEmpty() ? QStringLiteral(".") : decimalSeparator);
}
