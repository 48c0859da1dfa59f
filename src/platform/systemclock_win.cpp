#include "systemclock.h"

#include <windows.h>

// The system's tick count since boot, which is what GetTickCount itself
// returns: its low 32 bits.
std::uint32_t SystemClock::Milliseconds()
{
    return static_cast<std::uint32_t>(::GetTickCount64());
}
