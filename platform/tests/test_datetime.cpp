/*
 * Checks span totals, the limits of a valid span, and the current time. The first two work on
 * spans alone. The last installs a clock that stands still, moves it by hand and reads it back
 * through the date, tick and wait functions, then uninstalls it because the installed clock is
 * global.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/DateTime.h"

TEST(COleDateTimeSpan, TotalsAreWholeSpansInEachUnit)
{
    // Totals truncate toward zero: 59 min 59 s is 0 hours, and -90 s is -1 minute, not -2.
    struct Case {
        COleDateTimeSpan span;
        LONG hours, minutes, seconds;
    } cases[] = {
        {COleDateTimeSpan(0, 0, 0, 90), 0, 1, 90},
        {COleDateTimeSpan(0, 2, 0, 0), 2, 120, 7200},
        {COleDateTimeSpan(0, 0, 0, 10), 0, 0, 10},
        {COleDateTimeSpan(0, 0, 59, 59), 0, 59, 3599},
        {COleDateTimeSpan(-90.0 / 86400), 0, -1, -90},
        {COleDateTimeSpan(0.0), 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.span.GetTotalHours(), c.hours) << c.span.GetDays();
        EXPECT_EQ(c.span.GetTotalMinutes(), c.minutes) << c.span.GetDays();
        EXPECT_EQ(c.span.GetTotalSeconds(), c.seconds) << c.span.GetDays();
    }
}

TEST(COleDateTimeSpan, ValidityFollowsTheRange)
{
    EXPECT_EQ(COleDateTimeSpan(3615897.0).GetStatus(), COleDateTimeSpan::valid);
    EXPECT_EQ(COleDateTimeSpan(3615898.0).GetStatus(), COleDateTimeSpan::invalid);
    EXPECT_EQ(COleDateTimeSpan(-3615898.0).GetStatus(), COleDateTimeSpan::invalid);
}

namespace {
// Waiting adds to the ticks at once and leaves the seconds alone, so the two are set separately.
struct FixedClock : platform::Clock {
    DWORD ticks = 0;
    std::int64_t seconds = 0;
    DWORD TickCount() override { return ticks; }
    std::int64_t LocalSeconds() override { return seconds; }
    void Sleep(DWORD milliseconds) override { ticks += milliseconds; }
};
} // namespace

TEST(COleDateTime, CurrentTimeAndWaitsComeFromTheClock)
{
    FixedClock clock;
    platform::SetClockForTesting(&clock);
    clock.seconds = 0; // the Unix epoch is day 25569
    EXPECT_DOUBLE_EQ(COleDateTime::GetCurrentTime().GetDays(), 25569.0);
    const COleDateTime start = COleDateTime::GetCurrentTime();
    // 3725 s is 1 h 2 min 5 s, hence one whole hour below.
    clock.seconds += 3725;
    // The largest DWORD, so the wait of 2 ms wraps the count round to 1.
    clock.ticks = 0xFFFFFFFFu;
    const COleDateTimeSpan elapsed = COleDateTime::GetCurrentTime() - start;
    EXPECT_EQ(elapsed.GetTotalSeconds(), 3725);
    EXPECT_EQ(elapsed.GetTotalHours(), 1);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    Sleep(2);
    EXPECT_EQ(GetTickCount(), 1u) << "a wait goes to the installed clock";
    // Uninstalled before the local clock goes out of scope, or the global pointer would dangle.
    platform::SetClockForTesting(nullptr);
    EXPECT_NE(COleDateTime::GetCurrentTime().GetDays(), 25569.0);
}
