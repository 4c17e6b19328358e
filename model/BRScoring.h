#pragma once

#include "model/BRRecord.h"
#include "platform/core/Date.h"
#include "platform/core/GregorianCalendar.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The arithmetic of a patient's examinations, with no window and no document: ages from the birth and exam
// dates, the total Brasfield score, the age axis bounds of the graphs, the age text and the distance of a
// click on a graph from an examination. The document, the graphs, the window and the command-line tools
// all take their figures from here, so every place shows the same numbers. Every function is pure (only
// its arguments and the local time zone, through the calendar, decide the result) and safe for any
// input: absent dates, non-finite numbers and word-sized category points that overflow.
namespace BRScoring {

// Whole Gregorian months from birth to exam date in the local time zone; 0 when either date is absent.
// Negative when the exam date is before the birth. Two dates that each stand at the first moment of their
// local day (what typing a day gives: midnight, or 01:00 where daylight saving starts at midnight) count
// as those calendar days: the months between the two days. Other times of day count as moments
// (GregorianCalendar::wholeMonthsBetween: a month is complete once its time of day is reached).
std::int64_t ageInMonths(const std::optional<Date>& birthDate, const std::optional<Date>& examDate);

// The local time zone as TZ names it, to tell later whether figures worked out in it still hold: the C
// library reads the zone again only when TZ changes. TZ unset counts as one zone, the system's, which
// start-up names in TZ where it can (LocalTimeZone). Taking one copies TZ; asking whether it is still the
// zone in force allocates nothing.
class LocalZone
{
public:
    static LocalZone current();
    bool isCurrent() const;
    // TZ's value; null while TZ is unset.
    const QByteArray& name() const { return m_name; }

private:
    QByteArray m_name;
};

// An examination's age: ageInMonths and hasAge of its exam date.
struct Age
{
    std::int64_t months = 0;
    bool hasAge = false;
};

// The ages of a patient's examinations, in order, and the zone they were worked out in.
struct Ages
{
    LocalZone zone;
    std::vector<Age> ages;
};

// ageInMonths and hasAge of every examination of `records` against one birth date: the birth day found
// once, and TZ read before and after the whole count instead of at every lookup. All in the returned zone:
// the count is made again when TZ changed during it.
Ages agesOf(const std::optional<Date>& birthDate, const QList<BRRecordPtr>& records);

// ageInMonths of many examinations against one birth date, which is turned into its local day once
// instead of at every call: local-time conversions are serialised across the process, and a reader of
// many documents on several threads would otherwise spend much of its time waiting for them.
class AgeCounter
{
public:
    explicit AgeCounter(const std::optional<Date>& birthDate);
    ~AgeCounter();
    AgeCounter(const AgeCounter&) = delete;
    AgeCounter& operator=(const AgeCounter&) = delete;
    // The same count as ageInMonths(birthDate, examDate).
    std::int64_t months(const std::optional<Date>& examDate) const;
    // The same as hasAge(birthDate, examDate).
    bool hasAge(const std::optional<Date>& examDate) const;
    // Both, from one conversion of the exam date.
    Age age(const std::optional<Date>& examDate) const;

    // A moment's local calendar day, and the day it is the first moment of (invalid when it is not).
    struct LocalDay
    {
        QDate day;
        QDate dayStart;
    };

private:
    friend Ages agesOf(const std::optional<Date>& birthDate, const QList<BRRecordPtr>& records);
    // How the counter learns the zone: by reading TZ at every lookup, or told by agesOf, which reads it
    // around the whole count.
    enum class Zone
    {
        ReadAtEachLookup,
        NamedByTZ,
        UnsetTZ
    };
    AgeCounter(const std::optional<Date>& birthDate, Zone zone);

    LocalDay localDayOf(const Date& date) const;
    std::int64_t monthsTo(const Date& examDate, const LocalDay& examDay) const;

    std::optional<Date> m_birthDate;
    Zone m_zone = Zone::ReadAtEachLookup;
    LocalDay m_birth; // of the birth date, in the zone of the counter's making
    // The default ICU zone, copied at the first count of moments that are not day starts; so one
    // counter is for one thread at a time.
    mutable std::unique_ptr<icu::TimeZone> m_icuZone;
};

// Whether an examination has an age to plot: both dates present and the exam not on a local calendar
// day before the birth. An examination in the first month of life (age 0) is plotted.
bool hasAge(const std::optional<Date>& birthDate, const std::optional<Date>& examDate);

// ageInMonths divided by 12: the age the graphs plot and the table lists (0.0 when either date is absent).
double ageInYears(const std::optional<Date>& birthDate, const std::optional<Date>& examDate);

// ageInMonths split into whole years and the months left over, as the age text shows them ({0, 0} when
// either date is absent). Both parts carry the sign of a negative age.
GregorianCalendar::YearsMonths ageYearsAndMonths(const std::optional<Date>& birthDate,
                                                 const std::optional<Date>& examDate);

// 25 minus the points of the five categories, without bounds; the subtraction wraps like the Mac's
// word-sized integers instead of overflowing.
std::int64_t totalScore(const BRRecord& record);

// The lower bound of the age axis for the first examination's age: the age cut toward zero to whole years,
// down to a multiple of 5, and 5 lower still when that is above 0.
double xAxisLowerBound(double firstAge);

// The upper bound of the age axis for the last examination's age: the whole years down to a multiple of 5,
// plus 10. Nothing (the axis keeps its bound) when the last age is under one year.
std::optional<double> xAxisUpperBound(double lastAge);

// The age text: the format's first "%ld" replaced by years, the next by months, by plain replacement (a
// translated format is only text, never a printf format). E.g. ageText("%ldy %ldm", 7, 3) is "7y 3m".
QString ageText(const QString& format, std::int64_t years, std::int64_t months);

// How far, in months, a click at `age` years on a graph is from an examination at `months` of age: the
// difference cut toward zero to a 32-bit integer (saturating, NaN counts as the largest), then its
// magnitude. A click chooses the examination with the smallest distance.
std::int64_t clickDistance(std::int64_t months, double age);

// The examination of `records` that a click at `age` years on a graph chooses: the one whose clickDistance
// is smallest, the earlier of equal ones; an examination without exam date has no age and is never chosen,
// and when every distance is out of reach (999999 months or more) the first dated one is. -1 without a
// birth date or a dated examination. What a click selects and what the pointer's readout names.
// monthsAt(i), when given, is ageInMonths of examination i, as a caller that keeps them already knows it.
std::int64_t examinationForClick(const std::optional<Date>& birthDate, const QList<BRRecordPtr>& records,
                                 double age, const std::function<std::int64_t(qsizetype)>& monthsAt = {});

} // namespace BRScoring
