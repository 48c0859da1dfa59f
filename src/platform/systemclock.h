#pragma once

// The system's monotonic millisecond count, cut to 32 bits, that the
// program's clocks (clock.h) run on. One file per platform implements it.

#include <cstdint>

namespace SystemClock {
std::uint32_t Milliseconds();
}
