#include "clock.h"
#include "systemclock.h"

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

MovableClock &theClock()
{
    static MovableClock clock;
    return clock;
}

} // namespace

std::uint32_t timeGetTime()
{
    return theClock().now();
}

std::uint32_t GetTickCount()
{
    return theClock().now();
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
    clock.offset = clock.frozenAt - SystemClock::Milliseconds();
    clock.frozen = false;
}

} // namespace Clock
