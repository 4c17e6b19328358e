#include "model/BRScoring.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unicode/timezone.h>

namespace {

// Drops the fraction toward zero; ages are far inside the range, the clamp only keeps the conversion
// defined.
std::int64_t truncateToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double bound = 9.0e18;
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -bound, bound)));
}

// The local calendar day of a moment, and the day it is the first moment of (invalid when it is not).
// A stored date is seconds in a double: within a millisecond of the day's start counts.
BRScoring::AgeCounter::LocalDay localDayOf(const Date& date)
{
    if (!date.isFinite())
        return {};
    const QDateTime moment = date.toQDateTime();
    const QDate day = moment.toLocalTime().date();
    if (!day.isValid())
        return {};
    // Against the stored moment itself: taking it back from the local time would convert it again.
    const qint64 start = day.startOfDay().toMSecsSinceEpoch();
    return {day, std::llabs(start - moment.toMSecsSinceEpoch()) <= 1 ? day : QDate()};
}

// Whole months from one calendar day to another, the Gregorian way: the most months that, added to the
// first day (a day past the month's end pinned to its last day), do not pass the second.
std::int64_t monthsBetweenDays(QDate from, QDate to)
{
    std::int64_t months =
        (static_cast<std::int64_t>(to.year()) - from.year()) * 12 + (to.month() - from.month());
    if (months > 0 && from.addMonths(static_cast<int>(months)) > to)
        --months;
    else if (months < 0 && from.addMonths(static_cast<int>(months)) < to)
        ++months;
    return months;
}

} // namespace

// The exact month count from the stored dates. It converts both to local days, which is not free: the
// patient document keeps each examination's count against its dates instead of asking at every drawing
// pass.
std::int64_t BRScoring::ageInMonths(const std::optional<Date>& birthDate, const std::optional<Date>& examDate)
{
    if (!examDate || !birthDate)
        return 0;
    return AgeCounter(birthDate).months(examDate);
}

// TZ is read with getenv, not qgetenv: no copy is made at every lookup, and the C library reads it the same
// way (unlocked) at every local-time conversion anyway.
BRScoring::LocalZone BRScoring::LocalZone::current()
{
    LocalZone zone;
    if (const char* name = std::getenv("TZ"))
        zone.m_name = QByteArray(name, static_cast<qsizetype>(std::strlen(name)));
    return zone;
}

bool BRScoring::LocalZone::isCurrent() const
{
    const char* name = std::getenv("TZ");
    // A null name stands for TZ unset; an empty one for TZ set to nothing (UTC), another zone.
    if (!name)
        return m_name.isNull();
    return !m_name.isNull() && m_name == name;
}

namespace {

// While TZ names the zone, the C library reads the zone once and keeps it until TZ changes, so a
// moment's local day stays the same for as long as TZ does: each thread keeps the days it found, for
// that TZ, instead of converting the same moment again under the process-wide local-time lock (a
// clinic's examinations share their days). The table is labelled with TZ as it is at the lookup, and a
// day is kept only when TZ was the same before and after its conversion (a lookup's own, or a whole count's
// in agesOf), so a change of zone (even during a count) never gives a day of the old zone. Without TZ the
// C library follows /etc/localtime, and every conversion is made afresh.
struct Days
{
    QByteArray zone;
    QHash<quint64, BRScoring::AgeCounter::LocalDay> byMoment;
};

Days& threadDays()
{
    thread_local Days days;
    return days;
}

// The thread's days, for the zone TZ names as `zone`: those of any other zone are dropped.
Days& daysOfZone(QByteArrayView zone)
{
    Days& days = threadDays();
    if (days.zone.isNull() || QByteArrayView(days.zone) != zone) {
        days.zone = zone.toByteArray();
        days.byMoment.clear();
    }
    return days;
}

void forgetDays()
{
    Days& days = threadDays();
    days.zone = QByteArray();
    days.byMoment.clear();
}

quint64 momentKey(const Date& date)
{
    return std::bit_cast<quint64>(date.timeIntervalSinceReferenceDate());
}

void keepDay(Days& days, quint64 key, const BRScoring::AgeCounter::LocalDay& day)
{
    // A bound on what one thread keeps; a long-running clinic starts afresh now and then.
    if (days.byMoment.size() >= 100000)
        days.byMoment.clear();
    days.byMoment.insert(key, day);
}

// The day kept for a moment, or converted now and kept when `keep()` allows it after the conversion.
template <typename Keep> BRScoring::AgeCounter::LocalDay lookUpDay(Days& days, const Date& date, Keep keep)
{
    const quint64 key = momentKey(date);
    if (const auto found = days.byMoment.constFind(key); found != days.byMoment.cend())
        return *found;
    const BRScoring::AgeCounter::LocalDay day = localDayOf(date);
    if (keep())
        keepDay(days, key, day);
    return day;
}

} // namespace

BRScoring::AgeCounter::AgeCounter(const std::optional<Date>& birthDate)
    : AgeCounter(birthDate, Zone::ReadAtEachLookup)
{
}

BRScoring::AgeCounter::AgeCounter(const std::optional<Date>& birthDate, Zone zone)
    : m_birthDate(birthDate), m_zone(zone)
{
    if (m_birthDate)
        m_birth = localDayOf(*m_birthDate);
}

BRScoring::AgeCounter::~AgeCounter() = default;

BRScoring::AgeCounter::LocalDay BRScoring::AgeCounter::localDayOf(const Date& date) const
{
    if (!date.isFinite())
        return {};
    switch (m_zone) {
    case Zone::UnsetTZ:
        return ::localDayOf(date);
    case Zone::NamedByTZ:
        // agesOf labelled the days with TZ before the count and drops them if TZ differs after it.
        return lookUpDay(threadDays(), date, [] { return true; });
    case Zone::ReadAtEachLookup:
        break;
    }
    const char* zone = std::getenv("TZ");
    if (!zone)
        return ::localDayOf(date);
    Days& days = daysOfZone(QByteArrayView(zone));
    return lookUpDay(days, date, [&days] {
        const char* after = std::getenv("TZ");
        return after && days.zone == after;
    });
}

std::int64_t BRScoring::AgeCounter::monthsTo(const Date& examDate, const LocalDay& examDay) const
{
    // A day typed where daylight saving starts at midnight begins at 01:00; against another day's
    // midnight the moment rule would count the last month short.
    if (m_birth.dayStart.isValid() && examDay.dayStart.isValid())
        return monthsBetweenDays(m_birth.dayStart, examDay.dayStart);
    if (!m_icuZone)
        m_icuZone.reset(icu::TimeZone::createDefault());
    if (!m_icuZone)
        return GregorianCalendar::wholeMonthsBetween(*m_birthDate, examDate);
    return GregorianCalendar::wholeMonthsBetween(*m_birthDate, examDate, *m_icuZone);
}

std::int64_t BRScoring::AgeCounter::months(const std::optional<Date>& examDate) const
{
    if (!examDate || !m_birthDate)
        return 0;
    return monthsTo(*examDate, localDayOf(*examDate));
}

bool BRScoring::AgeCounter::hasAge(const std::optional<Date>& examDate) const
{
    if (!examDate || !m_birthDate || !m_birthDate->isFinite() || !examDate->isFinite())
        return false;
    return localDayOf(*examDate).day >= m_birth.day;
}

BRScoring::Age BRScoring::AgeCounter::age(const std::optional<Date>& examDate) const
{
    if (!examDate || !m_birthDate)
        return {};
    const LocalDay examDay = localDayOf(*examDate);
    const bool dated = m_birthDate->isFinite() && examDate->isFinite();
    return {monthsTo(*examDate, examDay), dated && examDay.day >= m_birth.day};
}

BRScoring::Ages BRScoring::agesOf(const std::optional<Date>& birthDate, const QList<BRRecordPtr>& records)
{
    Ages result;
    result.ages.resize(static_cast<std::size_t>(records.size()));
    // A few tries: TZ changing during every count is not a state to wait out. The last count keeps the zone
    // it began in, which then is not current, and a caller that checks the zone counts again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        result.zone = LocalZone::current();
        const bool named = !result.zone.name().isNull();
        if (named)
            daysOfZone(result.zone.name());
        const AgeCounter counter(birthDate, named ? AgeCounter::Zone::NamedByTZ : AgeCounter::Zone::UnsetTZ);
        for (qsizetype i = 0; i < records.size(); ++i)
            result.ages[static_cast<std::size_t>(i)] = counter.age(records.at(i)->examDate());
        if (result.zone.isCurrent())
            break;
        // Days found while the zone changed may be of either zone.
        forgetDays();
    }
    return result;
}

bool BRScoring::hasAge(const std::optional<Date>& birthDate, const std::optional<Date>& examDate)
{
    return AgeCounter(birthDate).hasAge(examDate);
}

double BRScoring::ageInYears(const std::optional<Date>& birthDate, const std::optional<Date>& examDate)
{
    return static_cast<double>(ageInMonths(birthDate, examDate)) / 12.0;
}

GregorianCalendar::YearsMonths BRScoring::ageYearsAndMonths(const std::optional<Date>& birthDate,
                                                            const std::optional<Date>& examDate)
{
    // The same split as GregorianCalendar::yearsAndMonthsBetween, from the same count the graphs use,
    // without an ICU calendar made for every refresh of the age field.
    const std::int64_t months = ageInMonths(birthDate, examDate);
    return {months / 12, months % 12};
}

std::int64_t BRScoring::totalScore(const BRRecord& record)
{
    // Unsigned arithmetic wraps like the platform's word-sized integers do, without undefined overflow.
    std::uint64_t score = 25;
    score -= static_cast<std::uint64_t>(record.airTrapping());
    score -= static_cast<std::uint64_t>(record.linearMarkings());
    score -= static_cast<std::uint64_t>(record.nodularCystic());
    score -= static_cast<std::uint64_t>(record.largeLesions());
    score -= static_cast<std::uint64_t>(record.generalSeverity());
    return static_cast<std::int64_t>(score);
}

double BRScoring::xAxisLowerBound(double firstAge)
{
    std::int64_t m = truncateToInteger(firstAge);
    m -= m % 5;
    if (m > 0)
        m -= 5;
    return static_cast<double>(m);
}

std::optional<double> BRScoring::xAxisUpperBound(double lastAge)
{
    std::int64_t n = truncateToInteger(lastAge);
    if (n <= 0)
        return std::nullopt;
    n = n - n % 5 + 10;
    return static_cast<double>(n);
}

QString BRScoring::ageText(const QString& format, std::int64_t years, std::int64_t months)
{
    static const QString marker = QStringLiteral("%ld");
    QString text = format;
    qsizetype from = 0;
    for (const std::int64_t value : {years, months}) {
        const qsizetype at = text.indexOf(marker, from);
        if (at < 0)
            break;
        const QString number = QString::number(value);
        text.replace(at, marker.size(), number);
        from = at + number.size();
    }
    return text;
}

std::int64_t BRScoring::clickDistance(std::int64_t months, double age)
{
    const double difference = static_cast<double>(months) - 12.0 * age;
    // Cut toward zero to a 32-bit integer; out of that range (or not a number) it saturates, so the
    // magnitude is always defined.
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    std::int32_t truncated;
    if (std::isnan(difference) || difference >= highest)
        truncated = std::numeric_limits<std::int32_t>::max();
    else if (difference <= lowest)
        truncated = std::numeric_limits<std::int32_t>::min();
    else
        truncated = static_cast<std::int32_t>(difference);
    return std::abs(static_cast<std::int64_t>(truncated));
}

std::int64_t BRScoring::examinationForClick(const std::optional<Date>& birthDate,
                                            const QList<BRRecordPtr>& records, double age,
                                            const std::function<std::int64_t(qsizetype)>& monthsAt)
{
    if (!birthDate)
        return -1;
    std::int64_t best = -1;
    std::int64_t firstDated = -1;
    std::int64_t bestDistance = 999999;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const std::optional<Date>& examDate = records.at(i)->examDate();
        if (!examDate)
            continue;
        if (firstDated < 0)
            firstDated = i;
        const std::int64_t months = monthsAt ? monthsAt(i) : ageInMonths(birthDate, examDate);
        const std::int64_t distance = clickDistance(months, age);
        // Strictly smaller: on equal distances the earlier examination stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best >= 0 ? best : firstDated;
}
