#include "model/BRScoring.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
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
    const QDateTime local = date.toQDateTime().toLocalTime();
    const QDate day = local.date();
    if (!day.isValid())
        return {};
    const qint64 start = day.startOfDay().toMSecsSinceEpoch();
    return {day, std::llabs(start - local.toMSecsSinceEpoch()) <= 1 ? day : QDate()};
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

BRScoring::AgeCounter::AgeCounter(const std::optional<Date>& birthDate) : m_birthDate(birthDate)
{
    if (m_birthDate)
        m_birth = localDayOf(*m_birthDate);
}

BRScoring::AgeCounter::~AgeCounter() = default;

// While TZ names the zone, the C library reads the zone once and keeps it until TZ changes, so a
// moment's local day stays the same for as long as TZ does: each thread keeps the days it found, for
// that TZ, instead of converting the same moment again under the process-wide local-time lock (a
// clinic's examinations share their days). The table is labelled with TZ as it is at the lookup, and a
// day is kept only when TZ was the same before and after its conversion, so a change of zone (even
// during a count) never gives a day of the old zone. Without TZ the C library follows /etc/localtime,
// and every conversion is made afresh.
QDate BRScoring::AgeCounter::dayStartedBy(const Date& date) const
{
    return localDayOf(date).dayStart;
}

BRScoring::AgeCounter::LocalDay BRScoring::AgeCounter::localDayOf(const Date& date) const
{
    if (!date.isFinite())
        return {};
    const QByteArray zone = qgetenv("TZ");
    if (zone.isNull())
        return ::localDayOf(date);
    struct Days
    {
        QByteArray zone;
        QHash<quint64, LocalDay> byMoment;
    };
    thread_local Days days;
    if (days.zone != zone || days.byMoment.size() > 100000) {
        days.zone = zone;
        days.byMoment.clear();
    }
    const quint64 key = std::bit_cast<quint64>(date.timeIntervalSinceReferenceDate());
    const auto found = days.byMoment.constFind(key);
    if (found != days.byMoment.cend())
        return *found;
    const LocalDay day = ::localDayOf(date);
    if (qgetenv("TZ") == zone)
        days.byMoment.insert(key, day);
    return day;
}

std::int64_t BRScoring::AgeCounter::months(const std::optional<Date>& examDate) const
{
    if (!examDate || !m_birthDate)
        return 0;
    // A day typed where daylight saving starts at midnight begins at 01:00; against another day's
    // midnight the moment rule would count the last month short.
    const QDate examDay = dayStartedBy(*examDate);
    if (m_birth.dayStart.isValid() && examDay.isValid())
        return monthsBetweenDays(m_birth.dayStart, examDay);
    if (!m_icuZone)
        m_icuZone.reset(icu::TimeZone::createDefault());
    if (!m_icuZone)
        return GregorianCalendar::wholeMonthsBetween(*m_birthDate, *examDate);
    return GregorianCalendar::wholeMonthsBetween(*m_birthDate, *examDate, *m_icuZone);
}

bool BRScoring::AgeCounter::hasAge(const std::optional<Date>& examDate) const
{
    if (!examDate || !m_birthDate || !m_birthDate->isFinite() || !examDate->isFinite())
        return false;
    return localDayOf(*examDate).day >= m_birth.day;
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
