/*
 * Sends tick counts, local time and sleeping through one replaceable clock pointer, so a test
 * clock also governs the global GetTickCount and Sleep. The pointer owns nothing: a clock set for
 * testing must outlive its use, and passing null brings the system clock back.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {
namespace {

class SystemClock final : public Clock {
public:
    DWORD TickCount() override
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    std::int64_t LocalSeconds() override
    {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        // The zone offset turns epoch seconds into wall-clock seconds: at UTC+2 the result is 7200
        // larger than time() reports.
        return static_cast<std::int64_t>(now) + local.tm_gmtoff;
    }
    void Sleep(DWORD milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;

} // namespace

Clock& CurrentClock()
{
    return *g_clock;
}

void SetClockForTesting(Clock* clock)
{
    g_clock = clock ? clock : &g_systemClock;
}

} // namespace platform

DWORD GetTickCount()
{
    return platform::CurrentClock().TickCount();
}

void Sleep(DWORD dwMilliseconds)
{
    platform::CurrentClock().Sleep(dwMilliseconds);
}
