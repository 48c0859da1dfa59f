#pragma once

// The words of the main window's status texts, the figures a drill shows as
// it runs (the speed measure: 1 keystrokes, 2 confirmed entries).

#include <QString>

#include <cstdint>

namespace StatusTexts {

QString TimeLeft(std::uint32_t seconds);
QString Speed(int speedKind, std::int32_t speed);
// Keystrokes or confirmed entries, by the speed measure.
QString Count(int speedKind, double hitCount, double wordCount);
QString CorrectRate(std::int32_t rate);

} // namespace StatusTexts
