#pragma once

// Millisecond counters of the system: 32 bits, monotonic, wrapping after about
// 49.7 days. Drill timing depends on unsigned arithmetic across that wrap, so
// tests can freeze the count at any value and move it by hand.

#include <QObject>

#include <cstdint>

// The wall clock the window's clock shows: milliseconds since 1970 (UTC).
qint64 WallClockMs();

namespace Clock {
// The drill's and the error flag's counters, by the names the handlers were
// written with. In this namespace they do not meet the system's own
// functions of those names where <windows.h> is included.
std::uint32_t timeGetTime();
std::uint32_t GetTickCount();

// Stops the counters at `now`; from then on only advance() moves them.
void freeze(std::uint32_t now);
// Moves the counters forward (frozen or not) by `ms`, wrapping modulo 2^32.
void advance(std::uint32_t ms);
// Lets the counters run with the real monotonic clock again, from where they are.
void release();
// Sets the wall clock to `msSinceEpoch` now; it runs on from there.
void setWallClock(qint64 msSinceEpoch);

// A wait that sleeps until a deadline of these counters cannot see them
// moved by hand; it listens here to look at the time again.
class Notifier : public QObject
{
    Q_OBJECT

signals:
    void moved(); // by freeze() or advance()
};
Notifier *notifier();
} // namespace Clock
