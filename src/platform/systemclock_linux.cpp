#include "systemclock.h"

#include <QElapsedTimer>

// Counts from the first call: only differences of the count matter.
std::uint32_t SystemClock::Milliseconds()
{
    static const QElapsedTimer monotonic = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return static_cast<std::uint32_t>(monotonic.elapsed());
}
