/*
 * Checks the month and year counts of GregorianCalendar in three ways: a table of spans worked out
 * by hand, dates with no usable answer, and a comparison of the static wholeMonthsBetween with
 * ICU's fieldDifference. The comparison runs close to the offset changes of the zone and then over
 * random spans. local() builds wall-clock moments in the process's default zone, so a row means
 * the same everywhere, and fieldDifference() asks ICU afresh for each reference value. Qt Test
 * runs initTestCase first, and the other tests don't run if the zone check there fails.
 */
#include "platform/core/GregorianCalendar.h"

#include <QtTest>
#include <limits>
#include <random>
#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

// Runs once per time zone (CTest sets TZ); every expectation below holds in any zone.
class TestGregorianCalendar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void differences_data();
    void differences();
    void datesOutsideTheCalendarGiveZero();
    void cheapCountEqualsFieldDifferenceAroundZoneChanges();
    void cheapCountEqualsFieldDifferenceOnRandomSpans();
};

namespace {

// A local wall-clock moment in the default zone.
Date local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    // Drops the current time the constructor filled in. set() below leaves the milliseconds alone,
    // so without this two calls with equal arguments could differ and "same moment" would not be
    // one moment.
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, second);
    const UDate moment = calendar.getTime(status);
    // ICU counts milliseconds and Date takes seconds. A failure turns into NaN, which
    // differences() rejects before it asks anything.
    return U_SUCCESS(status) ? Date::fromTimeIntervalSince1970(moment / 1000.0)
                             : Date(std::numeric_limits<double>::quiet_NaN());
}

// ICU's own answer, the reference the cheap count must match.
std::int64_t fieldDifference(Date from, Date to)
{
    UErrorCode status = U_ZERO_ERROR;
    // Built anew for each question, because fieldDifference moves the calendar it is called on
    // towards the target.
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    calendar.setTime(from.timeIntervalSince1970() * 1000.0, status);
    const int32_t months = calendar.fieldDifference(to.timeIntervalSince1970() * 1000.0, UCAL_MONTH, status);
    return U_SUCCESS(status) ? months : std::numeric_limits<std::int64_t>::min();
}

QByteArray describe(Date from, Date to)
{
    return (from.toIsoString() + QStringLiteral(" -> ") + to.toIsoString()).toUtf8();
}

} // namespace

void TestGregorianCalendar::initTestCase()
{
    // The zone the process was started for must be the one ICU uses, or the runs per zone test nothing.
    const QByteArray zone = qgetenv("TZ");
    if (!zone.isEmpty()) {
        std::unique_ptr<icu::TimeZone> defaultZone(icu::TimeZone::createDefault());
        icu::UnicodeString id;
        defaultZone->getID(id);
        std::string idText;
        id.toUTF8String(idText);
        QCOMPARE(QByteArray::fromStdString(idText), zone);
    }
    QVERIFY(GregorianCalendar().isValid());
}

// In each row months equals years * 12 + monthsLeft, with both parts carrying the sign of the
// whole: -14 splits into -1 and -2, not -2 and 10. The LL suffix gives the literals the column
// type qint64, which QTest checks when a row is filled.
void TestGregorianCalendar::differences_data()
{
    QTest::addColumn<Date>("from");
    QTest::addColumn<Date>("to");
    QTest::addColumn<qint64>("months");
    QTest::addColumn<qint64>("years");
    QTest::addColumn<qint64>("monthsLeft");

    QTest::newRow("15 Jan to 15 Mar two years on")
        << local(2001, 1, 15) << local(2003, 3, 15) << 26LL << 2LL << 2LL;
    QTest::newRow("exam a month before birth")
        << local(2001, 3, 15) << local(2001, 2, 15) << -1LL << 0LL << -1LL;
    QTest::newRow("7y 3m") << local(2001, 3, 15) << local(2008, 6, 20) << 87LL << 7LL << 3LL;
    QTest::newRow("day before 7th birthday")
        << local(2001, 3, 15) << local(2008, 3, 14) << 83LL << 6LL << 11LL;
    QTest::newRow("on 7th birthday") << local(2001, 3, 15) << local(2008, 3, 15) << 84LL << 7LL << 0LL;
    QTest::newRow("-1y -2m") << local(2008, 6, 20) << local(2007, 4, 20) << -14LL << -1LL << -2LL;
    QTest::newRow("-1y -2m and a day less")
        << local(2008, 6, 20) << local(2007, 4, 21) << -13LL << -1LL << -1LL;
    QTest::newRow("same moment") << local(2005, 5, 5, 5) << local(2005, 5, 5, 5) << 0LL << 0LL << 0LL;
    // 31 January plus one month is pinned to the last day of February, so the 28th completes the
    // month in 2001. In 2004 the pinned day is the 29th, and the 28th falls short.
    QTest::newRow("Jan 31 to Feb 28") << local(2001, 1, 31) << local(2001, 2, 28) << 1LL << 0LL << 1LL;
    QTest::newRow("Jan 31 to Feb 27") << local(2001, 1, 31) << local(2001, 2, 27) << 0LL << 0LL << 0LL;
    QTest::newRow("Jan 31 to Feb 28, leap year")
        << local(2004, 1, 31) << local(2004, 2, 28) << 0LL << 0LL << 0LL;
    QTest::newRow("Jan 31 to Feb 29, leap year")
        << local(2004, 1, 31) << local(2004, 2, 29) << 1LL << 0LL << 1LL;
    QTest::newRow("Jan 31 to Mar 30") << local(2001, 1, 31) << local(2001, 3, 30) << 1LL << 0LL << 1LL;
    QTest::newRow("Mar 31 to Apr 30") << local(2001, 3, 31) << local(2001, 4, 30) << 1LL << 0LL << 1LL;
    QTest::newRow("Mar 31 back to Feb 28") << local(2001, 3, 31) << local(2001, 2, 28) << -1LL << 0LL << -1LL;
    // One month back is pinned to 28 February and two back is 31 January, so the 27th still counts
    // as one.
    QTest::newRow("Mar 31 back to Feb 27") << local(2001, 3, 31) << local(2001, 2, 27) << -1LL << 0LL << -1LL;
    QTest::newRow("born Feb 29, a year on") << local(2004, 2, 29) << local(2005, 2, 28) << 12LL << 1LL << 0LL;
    // Twelve months after 29 February 2004 is pinned to 28 February 2005, but 48 months land on 29
    // February 2008, a day past this target.
    QTest::newRow("born Feb 29, four years on")
        << local(2004, 2, 29) << local(2008, 2, 28) << 47LL << 3LL << 11LL;
    QTest::newRow("time of day: a minute short")
        << local(2001, 3, 15, 10) << local(2001, 4, 15, 9, 59) << 0LL << 0LL << 0LL;
    QTest::newRow("time of day: exactly a month")
        << local(2001, 3, 15, 10) << local(2001, 4, 15, 10) << 1LL << 0LL << 1LL;
    QTest::newRow("time of day: backward, a second short")
        << local(2001, 4, 15, 10) << local(2001, 3, 15, 10, 0, 1) << 0LL << 0LL << 0LL;
    QTest::newRow("born in the evening, exam in the morning")
        << local(1999, 12, 31, 23, 30) << local(2009, 12, 31, 8) << 119LL << 9LL << 11LL;
    QTest::newRow("a century") << local(1905, 7, 1) << local(2005, 7, 1) << 1200LL << 100LL << 0LL;
    // Before the Gregorian reform ICU counts on the Julian calendar; the cheap count hands over to ICU.
    QTest::newRow("from 1500") << local(1500, 3, 15) << local(2001, 3, 15) << 6012LL << 501LL << 0LL;
}

void TestGregorianCalendar::differences()
{
    QFETCH(Date, from);
    QFETCH(Date, to);
    QFETCH(qint64, months);
    QFETCH(qint64, years);
    QFETCH(qint64, monthsLeft);
    // Without this a failed local() could go unseen in the rows that expect 0, since dates that
    // are not finite give 0 too.
    QVERIFY(from.isFinite() && to.isFinite());

    const GregorianCalendar calendar;
    QCOMPARE(calendar.monthsBetween(from, to), months);
    QCOMPARE(GregorianCalendar::wholeMonthsBetween(from, to), months);
    const GregorianCalendar::YearsMonths span = calendar.yearsAndMonthsBetween(from, to);
    QCOMPARE(span.years, years);
    QCOMPARE(span.months, monthsLeft);
    // The calendar is reused: a second question must not see the first one's state.
    QCOMPARE(calendar.monthsBetween(from, to), months);
    QCOMPARE(calendar.yearsAndMonthsBetween(from, to), span);
}

void TestGregorianCalendar::datesOutsideTheCalendarGiveZero()
{
    const GregorianCalendar calendar;
    const Date finite = local(2001, 3, 15);
    // Not finite, or so far away that ICU would pin them to its last day and count to that.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1.0e20, -1.0e20}) {
        // Each bad date is tried on both sides, as either argument alone must force 0. 1.0e20
        // seconds is about three trillion years.
        QCOMPARE(calendar.monthsBetween(finite, Date(bad)), 0);
        QCOMPARE(calendar.monthsBetween(Date(bad), finite), 0);
        QCOMPARE(GregorianCalendar::wholeMonthsBetween(Date(bad), finite), 0);
        QCOMPARE(GregorianCalendar::wholeMonthsBetween(finite, Date(bad)), 0);
        QCOMPARE(calendar.yearsAndMonthsBetween(Date(bad), finite), GregorianCalendar::YearsMonths{});
    }
    // A bad question leaves the calendar usable.
    QCOMPARE(calendar.monthsBetween(finite, local(2001, 5, 15)), 2);
}

void TestGregorianCalendar::cheapCountEqualsFieldDifferenceAroundZoneChanges()
{
    // Spans that end near each change of the zone's offset (1970-2040), starting whole months earlier at
    // the same wall time or just off it, so that month additions land in skipped and repeated hours.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone.get());
    QVERIFY(basic);
    QList<double> changes;
    icu::TimeZoneTransition transition;
    UDate cursor = local(1970, 1, 1).timeIntervalSince1970() * 1000.0;
    const UDate end = local(2040, 1, 1).timeIntervalSince1970() * 1000.0;
    // false asks for a transition strictly after the cursor. With true the loop would find the
    // transition it just stored again and never move on.
    while (basic->getNextTransition(cursor, false, transition) && transition.getTime() < end) {
        cursor = transition.getTime();
        changes.append(cursor / 1000.0);
    }
    if (changes.isEmpty()) // a zone without changes: month ends are the interesting moments instead
        for (int year = 1990; year < 2030; ++year)
            changes.append(local(year, 3, 1).timeIntervalSince1970());

    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    int compared = 0;
    for (double change : changes) {
        // One millisecond to either side tests the edge of the change itself; the half hours land
        // inside a skipped or repeated hour.
        for (double offset : {-3600.0, -1800.0, -0.001, 0.0, 0.001, 1800.0, 3600.0}) {
            const Date to = Date::fromTimeIntervalSince1970(change + offset);
            for (int monthsBack : {1, 5, 13}) {
                // add() moves the calendar, so it is set back to the end of the span for every
                // step. An ICU call does nothing once status holds a failure, so the one check
                // below covers all three calls.
                calendar.setTime(to.timeIntervalSince1970() * 1000.0, status);
                calendar.add(UCAL_MONTH, -monthsBack, status);
                const double start = calendar.getTime(status) / 1000.0;
                QVERIFY(U_SUCCESS(status));
                // Zero gives a span of whole months by wall time, a negative nudge makes it
                // slightly longer and a positive one slightly too short.
                for (double nudge : {-3600.0, -1.0, 0.0, 1.0, 3600.0}) {
                    const Date from = Date::fromTimeIntervalSince1970(start + nudge);
                    QVERIFY2(GregorianCalendar::wholeMonthsBetween(from, to) == fieldDifference(from, to),
                             describe(from, to));
                    // The reverse is asked too, because it isn't simply the negative: 31 January
                    // to 28 February is 1, but a month back from 28 February is 28 January, which
                    // passes 31 January and so gives 0.
                    QVERIFY2(GregorianCalendar::wholeMonthsBetween(to, from) == fieldDifference(to, from),
                             describe(to, from));
                    compared += 2;
                }
            }
        }
    }
    QVERIFY(compared > 0);
}

void TestGregorianCalendar::cheapCountEqualsFieldDifferenceOnRandomSpans()
{
    std::mt19937_64 random(20010315); // fixed: a failure must repeat
    std::uniform_real_distribution<double> moment(local(1900, 1, 1).timeIntervalSinceReferenceDate(),
                                                  local(2100, 1, 1).timeIntervalSinceReferenceDate());
    std::uniform_real_distribution<double> shortSpan(-4.0e8, 4.0e8);
    for (int i = 0; i < 20000; ++i) {
        double from = moment(random);
        double to = i % 2 ? moment(random) : from + shortSpan(random);
        // Rounding makes equal times of day common, which raw random values would almost never
        // give: 7000 becomes 5400. Every ninth round adds 0.4 ms to the end.
        if (i % 3 == 0) { // whole half hours and fractions of a millisecond
            from = std::floor(from / 1800.0) * 1800.0;
            to = std::floor(to / 1800.0) * 1800.0 + (i % 9 == 0 ? 0.0004 : 0.0);
        }
        QVERIFY2(GregorianCalendar::wholeMonthsBetween(Date(from), Date(to)) ==
                     fieldDifference(Date(from), Date(to)),
                 describe(Date(from), Date(to)));
    }
}

QTEST_GUILESS_MAIN(TestGregorianCalendar)
#include "tst_GregorianCalendar.moc"
