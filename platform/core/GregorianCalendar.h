#pragma once

#include "platform/core/Date.h"

#include <cstdint>
#include <memory>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
class TimeZone;
U_NAMESPACE_END

// Month and year differences between two moments on the Gregorian calendar in the process's default
// time zone, by ICU's rules (a month from Jan 31 ends on Feb 28/29; the time of day counts).
// An instance owns one ICU calendar and is not safe to share between threads; the static count is.
class GregorianCalendar
{
public:
    // A calendar in the default time zone (icu::TimeZone's default, as it is now).
    GregorianCalendar();
    ~GregorianCalendar();
    GregorianCalendar(const GregorianCalendar&) = delete;
    GregorianCalendar& operator=(const GregorianCalendar&) = delete;

    // False when ICU could not create the calendar; every difference is 0 then.
    bool isValid() const;

    // Whole months from -> to (ICU fieldDifference in months); negative when to is before from.
    // 0 when either date is not finite or lies outside ICU's range (about 5.8 million years from 1970).
    std::int64_t monthsBetween(Date from, Date to) const;

    struct YearsMonths
    {
        std::int64_t years = 0;
        std::int64_t months = 0;
        bool operator==(const YearsMonths&) const = default;
    };
    // Whole years and the whole months left over (-11..11), both with the sign of the span:
    // 2001-03-15 -> 2008-06-20 is {7, 3}, 2008-06-20 -> 2007-04-20 is {-1, -2}.
    YearsMonths yearsAndMonthsBetween(Date from, Date to) const;

    // The same count as monthsBetween, worked out from the broken-down fields of the two dates instead
    // of ICU's trial additions: well under a microsecond instead of some twenty, for drawing passes over
    // many examinations. Uses the default time zone as it is at the time of the call.
    static std::int64_t wholeMonthsBetween(Date from, Date to);
    // The same in `zone`, for a caller that counts many pairs in one zone (a copy of the default zone
    // for every count is a good part of its cost).
    static std::int64_t wholeMonthsBetween(Date from, Date to, const icu::TimeZone& zone);

private:
    std::unique_ptr<icu::Calendar> m_calendar;
};
