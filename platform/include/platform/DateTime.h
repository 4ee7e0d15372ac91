#pragma once
// Points in local time and durations, both a count of days held as a double
// plus a validity status.

#include "platform/Types.h"

class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1 };

    COleDateTimeSpan() = default;
    explicit COleDateTimeSpan(double days);
    COleDateTimeSpan(LONG days, int hours, int minutes, int seconds);

    double GetDays() const { return m_span; }
    DateTimeSpanStatus GetStatus() const { return m_status; }
    // Each is the whole span in that unit, rounded to the nearest second
    // first: 90 seconds give 0 hours, 1 minute and 90 seconds.
    LONG GetTotalHours() const;
    LONG GetTotalMinutes() const;
    LONG GetTotalSeconds() const;

private:
    LONG Total(double unitsPerDay) const;
    double m_span = 0.0;
    DateTimeSpanStatus m_status = valid;
};

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1 };

    COleDateTime() = default;
    explicit COleDateTime(double days);

    // The current local date and time, in whole seconds.
    static COleDateTime GetCurrentTime();

    double GetDays() const { return m_dt; }
    DateTimeStatus GetStatus() const { return m_status; }
    COleDateTimeSpan operator-(const COleDateTime& other) const;

private:
    double m_dt = 0.0;
    DateTimeStatus m_status = valid;
};
