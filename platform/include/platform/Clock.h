#pragma once
// The tick count, the local time and waiting come from one clock, which tests
// replace.

#include <cstdint>

#include "platform/Types.h"

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, wrapping at 32 bits.
    virtual DWORD TickCount() = 0;
    // Seconds since the Unix epoch in local time (the time zone offset applied).
    virtual std::int64_t LocalSeconds() = 0;
    // Blocks the calling thread for at least that many milliseconds; a test
    // clock moves on instead.
    virtual void Sleep(DWORD milliseconds) = 0;
};

// The clock in use; the system clock unless a test installed another.
Clock& CurrentClock();
// Installs a clock (nullptr restores the system clock); the caller keeps it alive.
void SetClockForTesting(Clock* clock);

} // namespace platform

DWORD GetTickCount();
void Sleep(DWORD dwMilliseconds);
