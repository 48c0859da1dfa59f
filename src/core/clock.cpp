/*
 * Serves both tick counters from one shared clock, which either runs as system milliseconds plus
 * an offset or stands frozen, and keeps a separate offset for the wall clock.
 */
#include "clock.h"
#include "systemclock.h"

#include <QDateTime>

namespace {

struct MovableClock
{
    std::uint32_t offset = 0;
    bool frozen = false;
    std::uint32_t frozenAt = 0;

    std::uint32_t now() const
    {
        if (frozen)
            return frozenAt;
        return SystemClock::Milliseconds() + offset;
    }
};

qint64 wallClockOffset = 0; // milliseconds added to the system's wall clock

MovableClock &theClock()
{
    static MovableClock clock;
    return clock;
}

} // namespace

std::uint32_t Clock::timeGetTime()
{
    return theClock().now();
}

std::uint32_t Clock::GetTickCount()
{
    return theClock().now();
}

qint64 WallClockMs()
{
    return QDateTime::currentMSecsSinceEpoch() + wallClockOffset;
}

namespace Clock {

Notifier *notifier()
{
    static Notifier instance;
    return &instance;
}

void freeze(std::uint32_t now)
{
    theClock().frozen = true;
    theClock().frozenAt = now;
    // Emitted after the change, so a directly connected listener already reads the new count.
    emit notifier()->moved();
}

void advance(std::uint32_t ms)
{
    MovableClock &clock = theClock();
    if (clock.frozen)
        clock.frozenAt += ms;
    else
        clock.offset += ms;
    emit notifier()->moved();
}

void release()
{
    MovableClock &clock = theClock();
    if (!clock.frozen)
        return;
    // Makes now() continue from frozenAt: frozen at 100 with the system at 5000, the offset wraps
    // to 2^32 - 4900, and adding 5000 gives 100 again.
    clock.offset = clock.frozenAt - SystemClock::Milliseconds();
    clock.frozen = false;
}

void setWallClock(qint64 msSinceEpoch)
{
    wallClockOffset = msSinceEpoch - QDateTime::currentMSecsSinceEpoch();
}

} // namespace Clock
