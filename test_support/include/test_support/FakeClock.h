#pragma once
// A clock for tests: the tick count and the local time stand still until the
// test (or the test signature library's "delay" marker, or a Sleep) advances
// them; a Sleep returns at once.
// Installed for its lifetime; only one at a time.

#include <cstdint>

#include "platform/Clock.h"

namespace test_support {

class FakeClock final : public platform::Clock {
public:
    // 2026-01-05 09:00:00 local time, as seconds since the Unix epoch.
    static constexpr std::int64_t kDefaultLocalSeconds = 1767603600;

    explicit FakeClock(DWORD startTick = 1'000'000, std::int64_t startLocalSeconds = kDefaultLocalSeconds);
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    // Moves both the tick count (wrapping at 32 bits) and the local time on.
    void Advance(std::uint64_t milliseconds);

    DWORD TickCount() override;
    std::int64_t LocalSeconds() override;
    void Sleep(DWORD milliseconds) override;

    // The fake clock in force, or nullptr.
    static FakeClock* Installed();

private:
    DWORD m_startTick;
    std::int64_t m_startLocalSeconds;
    std::uint64_t m_elapsedMs = 0;
};

} // namespace test_support
