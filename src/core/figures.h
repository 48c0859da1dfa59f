#pragma once

// Arithmetic behind the live statistics and the result rating, kept apart
// from the windows so that tables of cases can test it.

#include <QString>
#include <cstdint>
#include <optional>

// Milliseconds from `startTick` to `now`, modulo 2^32.
std::uint32_t ElapsedMs(std::uint32_t now, std::uint32_t startTick);

// Whether the whole elapsed seconds have reached the limit.
bool TimeIsUp(std::uint32_t usedMs, std::uint32_t timeLimit);

// Seconds left of the limit; 0 once the whole elapsed seconds reach it, so a
// late tick never shows a wrapped figure.
std::uint32_t RemainingSeconds(std::uint32_t usedMs, std::uint32_t timeLimit);

// Units per minute: 60000 x hitCount / usedMs in floating point, truncated
// toward zero. Callers skip usedMs 0; a figure beyond the 32-bit range sticks
// at its ends.
std::int32_t SpeedPerMinute(double hitCount, std::uint32_t usedMs);

// Percent of confirmed entries that were right, (word - err) x 100 / word in
// floating point, truncated; 0 with no entries.
std::int32_t CorrectRate(double wordCount, double errCount);

// The one-line rating for a speed kind (1 keystrokes, 2 words); nothing for
// any other kind.
std::optional<QString> RatingText(int speedKind, std::int32_t speed, std::int32_t corrRate);
