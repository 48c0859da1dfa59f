#pragma once

// The program-wide pseudo-random generator and the target numbers it draws.
// The state is one 64-bit word; every draw depends on the exact number and
// order of the draws before it, so the order inside DrawNumber is fixed.

#include <QString>
#include <cstdint>

// Low word := seed, high word := 0, then one Rand15 step.
void SeedRand(std::uint32_t seed);
std::uint32_t Rand15(); // 0 .. 32767; steps the low word only
std::uint32_t Rand31(); // 0 .. 2147483647; steps the whole state

// Draws one target number of the given number format (1 to 5; any other
// kind draws like 1) and returns its value.
double DrawNumber(int kind);

// The target's text: 15 significant digits, plain decimal without exponent,
// no trailing zeros, `decimalSeparator` between whole part and fraction
// ("." when it is empty) and no separator when no digit follows.
QString NumberText(double value, const QString &decimalSeparator);
