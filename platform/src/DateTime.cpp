/*
 * Represents dates and spans as fractional day counts, each with a status that the constructor
 * sets from one range check. Subtracting two dates gives a span, and the span's totals all go
 * through Total, which differs only in units per day.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <limits>

#include "platform/Clock.h"

namespace {

constexpr double kMaxDays = 3615897.0;
constexpr double kSecondsPerDay = 86400.0;
// Day 0 of the day count is 1899-12-30; the Unix epoch is day 25569.
constexpr double kUnixEpochDay = 25569.0;

bool InRange(double days)
{
    // NaN fails both comparisons and so counts as out of range.
    return days >= -kMaxDays && days <= kMaxDays;
}

} // namespace

COleDateTimeSpan::COleDateTimeSpan(double days) : m_span(days), m_status(InRange(days) ? valid : invalid)
{
}

COleDateTimeSpan::COleDateTimeSpan(LONG days, int hours, int minutes, int seconds)
    : COleDateTimeSpan(days + hours / 24.0 + minutes / 1440.0 + seconds / kSecondsPerDay)
{
}

LONG COleDateTimeSpan::Total(double unitsPerDay) const
{
    // Half a second away from zero makes up for binary fractions: an hour stored as slightly under
    // 1/24 day would otherwise truncate to 0 hours. It also lifts 59 minutes 59.6 seconds to a
    // full hour.
    const double halfSecond = 0.5 / kSecondsPerDay;
    const double rounded = (m_span + (m_span < 0 ? -halfSecond : halfSecond)) * unitsPerDay;
    const double limit = std::numeric_limits<LONG>::max();
    if (!(std::abs(rounded) <= limit)) // also catches NaN
        return rounded < 0 ? std::numeric_limits<LONG>::min() : std::numeric_limits<LONG>::max();
    return static_cast<LONG>(rounded); // truncates toward zero
}

LONG COleDateTimeSpan::GetTotalHours() const
{
    return Total(24.0);
}
LONG COleDateTimeSpan::GetTotalMinutes() const
{
    return Total(1440.0);
}
LONG COleDateTimeSpan::GetTotalSeconds() const
{
    return Total(kSecondsPerDay);
}

COleDateTime::COleDateTime(double days) : m_dt(days), m_status(InRange(days) ? valid : invalid)
{
}

COleDateTime COleDateTime::GetCurrentTime()
{
    const auto seconds = platform::CurrentClock().LocalSeconds();
    // Noon on 1970-01-01 local time is 43200 seconds, giving 25569 + 0.5 = 25569.5.
    return COleDateTime(kUnixEpochDay + static_cast<double>(seconds) / kSecondsPerDay);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    return COleDateTimeSpan(m_dt - other.m_dt);
}
