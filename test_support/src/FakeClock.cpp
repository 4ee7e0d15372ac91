/*
 * Keeps a clock that stands still until Advance or Sleep moves it; tick count and local time
 * derive from one millisecond counter, so they move together.
 */
#include "test_support/FakeClock.h"

namespace test_support {
namespace {
FakeClock* g_installed = nullptr;
} // namespace

FakeClock::FakeClock(DWORD startTick, std::int64_t startLocalSeconds)
    : m_startTick(startTick), m_startLocalSeconds(startLocalSeconds)
{
    g_installed = this;
    platform::SetClockForTesting(this);
}

FakeClock::~FakeClock()
{
    // No earlier clock comes back, so fake clocks do not nest.
    platform::SetClockForTesting(nullptr);
    g_installed = nullptr;
}

void FakeClock::Advance(std::uint64_t milliseconds)
{
    m_elapsedMs += milliseconds;
}

DWORD FakeClock::TickCount()
{
    return static_cast<DWORD>(m_startTick + m_elapsedMs);
}

std::int64_t FakeClock::LocalSeconds()
{
    // Whole seconds only: 1999 ms elapsed adds 1.
    return m_startLocalSeconds + static_cast<std::int64_t>(m_elapsedMs / 1000);
}

void FakeClock::Sleep(DWORD milliseconds)
{
    Advance(milliseconds);
}

FakeClock* FakeClock::Installed()
{
    return g_installed;
}

} // namespace test_support
