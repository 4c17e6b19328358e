#include "platform/core/GregorianCalendar.h"

#include "platform/core/CivilDate.h"

#include <algorithm>
#include <cmath>
#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace {

constexpr double kMillisPerDay = 86400000.0;

double toUDate(Date date)
{
    return date.timeIntervalSince1970() * 1000.0;
}

// ICU's calendars cover about 5.8 million years either side of 1970 and silently pin moments beyond.
bool inCalendarRange(Date date)
{
    return date.isFinite() && std::fabs(date.timeIntervalSince1970()) <= 1.8e14;
}

std::unique_ptr<icu::Calendar> makeCalendar()
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(),
                                                             icu::Locale::getRoot(), status);
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

// fieldDifference from the calendar's current time to `to` (it leaves the calendar moved on).
bool difference(icu::Calendar& calendar, double to, UCalendarDateFields field, std::int64_t* out)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t value = calendar.fieldDifference(to, field, status);
    if (U_FAILURE(status))
        return false;
    *out = value;
    return true;
}

bool setStart(icu::Calendar& calendar, Date from, Date to)
{
    if (!inCalendarRange(from) || !inCalendarRange(to))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(from), status);
    return U_SUCCESS(status);
}

// --- The cheap month count -------------------------------------------------------------------------
// fieldDifference(MONTH) finds, by trial additions, the largest n >= 0 with add(from, MONTH, n) <= to
// (going forward) or the most negative n <= 0 with add(from, MONTH, n) >= to (going backward). Adding
// months keeps the local wall-clock time of day and pins the day of month to the new month's length;
// the wall time is turned back into a moment the way the lenient calendar does by default (a skipped
// time counts from before the gap, a repeated time is the later one). The same steps are done here
// directly on the broken-down fields. Outside the years below (the Julian calendar before 1582, and
// ICU's range limits far out) the count falls back to ICU.

constexpr std::int64_t kFastFirstYear = 1600;
constexpr std::int64_t kFastLastYear = 9999;

using CivilDate::civilFromDays;
using CivilDate::daysFromCivil;

unsigned monthLength(std::int64_t y, unsigned m)
{
    static constexpr unsigned kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kLengths[m - 1];
}

struct WallFields
{
    std::int64_t year = 0;
    unsigned month = 1; // 1..12
    unsigned day = 1;
    double millisInDay = 0; // whole milliseconds, as the calendar's fields hold them
};

bool wallFields(const icu::TimeZone& zone, double utc, WallFields* out)
{
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(utc, false, raw, dst, status);
    if (U_FAILURE(status))
        return false;
    const double local = utc + raw + dst;
    const double days = std::floor(local / kMillisPerDay);
    out->millisInDay = static_cast<int32_t>(local - days * kMillisPerDay);
    civilFromDays(static_cast<std::int64_t>(days), &out->year, &out->month, &out->day);
    return out->year >= kFastFirstYear && out->year <= kFastLastYear;
}

class MonthAdder
{
public:
    MonthAdder(const icu::BasicTimeZone& zone, const WallFields& start) : m_zone(zone), m_start(start) {}

    // The moment of add(start, MONTH, n).
    bool moment(std::int64_t n, double* out) const
    {
        const std::int64_t total = m_start.year * 12 + (m_start.month - 1) + n;
        const std::int64_t year = total >= 0 ? total / 12 : -((-total + 11) / 12);
        const unsigned month = static_cast<unsigned>(total - year * 12) + 1;
        const unsigned day = std::min(m_start.day, monthLength(year, month));
        const double wall =
            static_cast<double>(daysFromCivil(year, month, day)) * kMillisPerDay + m_start.millisInDay;
        int32_t raw = 0, dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        m_zone.getOffsetFromLocal(wall, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_LATTER, raw, dst, status);
        if (U_FAILURE(status))
            return false;
        *out = wall - (raw + dst);
        return true;
    }

private:
    const icu::BasicTimeZone& m_zone;
    const WallFields& m_start;
};

bool fastMonths(const icu::TimeZone& zone, double from, double to, std::int64_t* out)
{
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&zone);
    WallFields start, end;
    if (!basic || !wallFields(zone, from, &start) || !wallFields(zone, to, &end))
        return false;
    if (from == to) {
        *out = 0;
        return true;
    }
    const MonthAdder adder(*basic, start);
    std::int64_t n = (end.year - start.year) * 12 + (static_cast<std::int64_t>(end.month) - start.month);
    double moment = 0;
    if (from < to) {
        // Largest n >= 0 with moment(n) <= to; the estimate is off by at most one either way.
        n = std::max<std::int64_t>(n, 0);
        if (!adder.moment(n, &moment))
            return false;
        while (n > 0 && moment > to) {
            if (!adder.moment(--n, &moment))
                return false;
        }
        while (adder.moment(n + 1, &moment) && moment <= to)
            ++n;
    } else {
        // Most negative n <= 0 with moment(n) >= to.
        n = std::min<std::int64_t>(n, 0);
        if (!adder.moment(n, &moment))
            return false;
        while (n < 0 && moment < to) {
            if (!adder.moment(++n, &moment))
                return false;
        }
        while (adder.moment(n - 1, &moment) && moment >= to)
            --n;
    }
    *out = n;
    return true;
}

} // namespace

GregorianCalendar::GregorianCalendar() : m_calendar(makeCalendar()) {}

GregorianCalendar::~GregorianCalendar() = default;

bool GregorianCalendar::isValid() const
{
    return m_calendar != nullptr;
}

std::int64_t GregorianCalendar::monthsBetween(Date from, Date to) const
{
    std::int64_t months = 0;
    if (!m_calendar || !setStart(*m_calendar, from, to) ||
        !difference(*m_calendar, toUDate(to), UCAL_MONTH, &months))
        return 0;
    return months;
}

GregorianCalendar::YearsMonths GregorianCalendar::yearsAndMonthsBetween(Date from, Date to) const
{
    // The whole months split into years and the months left over. This equals asking for years and
    // then months on the same calendar, except from a 29 February: there the years step lands on a
    // pinned 28 February and the months step then counts up to 12 ("3y 12m" on the day before the
    // fourth birthday); the split gives 3y 11m, in step with the month count the graphs use.
    const std::int64_t months = monthsBetween(from, to);
    return YearsMonths{months / 12, months % 12};
}

std::int64_t GregorianCalendar::wholeMonthsBetween(Date from, Date to)
{
    if (!inCalendarRange(from) || !inCalendarRange(to))
        return 0;
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    std::int64_t months = 0;
    if (zone && fastMonths(*zone, toUDate(from), toUDate(to), &months))
        return months;
    return GregorianCalendar().monthsBetween(from, to);
}

std::int64_t GregorianCalendar::wholeMonthsBetween(Date from, Date to, const icu::TimeZone& zone)
{
    if (!inCalendarRange(from) || !inCalendarRange(to))
        return 0;
    std::int64_t months = 0;
    if (fastMonths(zone, toUDate(from), toUDate(to), &months))
        return months;
    return GregorianCalendar().monthsBetween(from, to);
}
