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

// Seconds left of the limit; 0 once the whole elapsed seconds reach it.
std::uint32_t RemainingSeconds(std::uint32_t usedMs, std::uint32_t timeLimit);

// Units per minute, truncated toward zero. `usedMs` must not be 0.
std::int32_t SpeedPerMinute(double hitCount, std::uint32_t usedMs);

// Percent of confirmed entries that were right, truncated; 0 with no entries.
std::int32_t CorrectRate(double wordCount, double errCount);

// The one-line rating for a speed kind (1 keystrokes, 2 words); nothing for
// any other kind.
std::optional<QString> RatingText(int speedKind, std::int32_t speed, std::int32_t corrRate);
