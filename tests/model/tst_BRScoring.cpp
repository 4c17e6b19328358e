// The examinations' arithmetic: ages (run in several time zones, CTest setting TZ), which examinations
// have an age to plot, the age axis bounds, the age text and the click distance.
#include "model/BRScoring.h"
#include "tests/support/ZoneScope.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>
#include <limits>

class tst_BRScoring : public QObject
{
    Q_OBJECT

private slots:
    void ageInMonths_data();
    void ageInMonths();
    void hasAge_data();
    void hasAge();
    void zoneChangeLeavesNoStaleDay();
    void lowerBound_data();
    void lowerBound();
    void upperBound_data();
    void upperBound();
    void ageText_data();
    void ageText();
    void clickDistance_data();
    void clickDistance();
};

namespace {

// A calendar day's first moment in the local zone, as typing the day gives it (01:00 where daylight
// saving starts at midnight), or a given wall-clock time of it.
Date localDay(QDate day, QTime time = QTime())
{
    return Date::fromQDateTime(time.isValid() ? QDateTime(day, time, Qt::LocalTime) : day.startOfDay());
}

// The age agesOf gives an examination of the given date, counted among others: one before and one after
// it, undated.
BRScoring::Age ageAmongOthers(const std::optional<Date>& birthDate, const std::optional<Date>& examDate)
{
    QList<BRRecordPtr> records;
    for (const std::optional<Date>& date : {std::optional<Date>(), examDate, std::optional<Date>()}) {
        records.append(std::make_shared<BRRecord>());
        records.last()->setExamDate(date);
    }
    const BRScoring::Ages ages = BRScoring::agesOf(birthDate, records);
    if (!ages.zone.isCurrent() || ages.ages.size() != 3 || ages.ages[0].hasAge || ages.ages[2].months != 0)
        return {-999, false};
    return ages.ages[1];
}

} // namespace

void tst_BRScoring::ageInMonths_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QTime>("birthTime"); // invalid: the day's first moment
    QTest::addColumn<QDate>("exam");
    QTest::addColumn<QTime>("examTime");
    QTest::addColumn<qint64>("months");

    const QTime first;
    // Daylight saving starts at midnight in Sao Paulo on 4 November 2018 and in Tehran on 22 March 2021;
    // Auckland's starts at 02:00. In every zone the days count as days.
    QTest::newRow("a year from a Sao Paulo change day")
        << QDate(2018, 11, 4) << first << QDate(2019, 11, 4) << first << qint64(12);
    QTest::newRow("a day short of it")
        << QDate(2018, 11, 4) << first << QDate(2019, 11, 3) << first << qint64(11);
    QTest::newRow("a month from a Tehran change day")
        << QDate(2021, 3, 22) << first << QDate(2021, 4, 22) << first << qint64(1);
    QTest::newRow("a month to a Sao Paulo change day")
        << QDate(2018, 10, 4) << first << QDate(2018, 11, 4) << first << qint64(1);
    QTest::newRow("a month from an Auckland change day")
        << QDate(2021, 9, 26) << first << QDate(2021, 10, 26) << first << qint64(1);
    QTest::newRow("back to a change day")
        << QDate(2019, 11, 4) << first << QDate(2018, 11, 4) << first << qint64(-12);
    QTest::newRow("month end pinned")
        << QDate(2001, 1, 31) << first << QDate(2001, 2, 28) << first << qint64(1);
    QTest::newRow("two years and two months")
        << QDate(2000, 1, 15) << first << QDate(2002, 3, 15) << first << qint64(26);
    // Other times of day keep the moment rule: the month is complete once its time of day is reached.
    QTest::newRow("time of day not reached")
        << QDate(2001, 3, 15) << QTime(14, 0) << QDate(2001, 4, 15) << QTime(10, 0) << qint64(0);
    QTest::newRow("time of day reached")
        << QDate(2001, 3, 15) << QTime(14, 0) << QDate(2001, 4, 15) << QTime(14, 0) << qint64(1);
    QTest::newRow("midnight against a time of day")
        << QDate(2001, 3, 15) << first << QDate(2001, 4, 14) << QTime(23, 0) << qint64(0);
}

void tst_BRScoring::ageInMonths()
{
    QFETCH(QDate, birth);
    QFETCH(QTime, birthTime);
    QFETCH(QDate, exam);
    QFETCH(QTime, examTime);
    QFETCH(qint64, months);
    const std::optional<Date> birthDate = localDay(birth, birthTime);
    const std::optional<Date> examDate = localDay(exam, examTime);
    QCOMPARE(BRScoring::ageInMonths(birthDate, examDate), months);
    QCOMPARE(ageAmongOthers(birthDate, examDate).months, months);
    QCOMPARE(BRScoring::ageInYears(birthDate, examDate), static_cast<double>(months) / 12.0);
    const GregorianCalendar::YearsMonths span = BRScoring::ageYearsAndMonths(birthDate, examDate);
    QCOMPARE(span.years, months / 12);
    QCOMPARE(span.months, months % 12);
}

void tst_BRScoring::hasAge_data()
{
    QTest::addColumn<bool>("withBirth");
    QTest::addColumn<bool>("withExam");
    QTest::addColumn<QDate>("exam");
    QTest::addColumn<bool>("plotted");
    // Born on 15 January 2000 (the day's first moment).
    QTest::newRow("two weeks old") << true << true << QDate(2000, 1, 29) << true;
    QTest::newRow("on the day of birth") << true << true << QDate(2000, 1, 15) << true;
    QTest::newRow("years later") << true << true << QDate(2007, 6, 1) << true;
    QTest::newRow("a day before birth") << true << true << QDate(2000, 1, 14) << false;
    QTest::newRow("no birth date") << false << true << QDate(2001, 1, 1) << false;
    QTest::newRow("no exam date") << true << false << QDate() << false;
}

void tst_BRScoring::hasAge()
{
    QFETCH(bool, withBirth);
    QFETCH(bool, withExam);
    QFETCH(QDate, exam);
    QFETCH(bool, plotted);
    const std::optional<Date> birthDate =
        withBirth ? std::optional(localDay(QDate(2000, 1, 15))) : std::nullopt;
    const std::optional<Date> examDate = withExam ? std::optional(localDay(exam)) : std::nullopt;
    QCOMPARE(BRScoring::hasAge(birthDate, examDate), plotted);
    QCOMPARE(ageAmongOthers(birthDate, examDate).hasAge, plotted);
}

void tst_BRScoring::zoneChangeLeavesNoStaleDay()
{
    const ZoneScope restoreZone;
    // Midnight of 1 January 2020 twelve hours west of UTC, and midnight of 29 February there, which is
    // midnight of 1 March twelve hours east: one month in either zone, two if the zones' days were mixed.
    const QByteArray west = "WWW12";
    const QByteArray east = "EEE-12";
    const Date birth = Date::fromQDateTime(QDateTime(QDate(2020, 1, 1), QTime(12, 0), QTimeZone::utc()));
    const Date exam = Date::fromQDateTime(QDateTime(QDate(2020, 2, 29), QTime(12, 0), QTimeZone::utc()));
    qputenv("TZ", west);
    {
        // A count begun in one zone and asked after the zone changed.
        const BRScoring::AgeCounter counter(birth);
        qputenv("TZ", east);
        counter.months(exam);
    }
    for (const QByteArray& zone : {west, east, west}) {
        qputenv("TZ", zone);
        // Both moments are midnights in both zones, so the days count as days.
        QCOMPARE(exam.toQDateTime().toLocalTime().time(), QTime(0, 0));
        QCOMPARE(BRScoring::AgeCounter(birth).months(exam), 1);
        QCOMPARE(BRScoring::ageInMonths(birth, exam), 1);
        QVERIFY(BRScoring::hasAge(birth, exam));
        QCOMPARE(ageAmongOthers(birth, exam).months, 1);
        QVERIFY(ageAmongOthers(birth, exam).hasAge);
    }
    // Ages counted in one zone are known not to be of another, nor of TZ unset or set to nothing (UTC).
    const BRScoring::LocalZone counted = BRScoring::LocalZone::current();
    QVERIFY(counted.isCurrent());
    qputenv("TZ", east);
    QVERIFY(!counted.isCurrent());
    qunsetenv("TZ");
    QVERIFY(!counted.isCurrent());
    const BRScoring::LocalZone unset = BRScoring::LocalZone::current();
    QVERIFY(unset.isCurrent());
    qputenv("TZ", "");
    QVERIFY(!unset.isCurrent());
    QVERIFY(BRScoring::LocalZone::current().isCurrent());
}

void tst_BRScoring::lowerBound_data()
{
    QTest::addColumn<double>("firstAge");
    QTest::addColumn<double>("expected");
    QTest::newRow("3.4") << 3.4 << 0.0;
    QTest::newRow("7.9") << 7.9 << 0.0;
    QTest::newRow("10.0") << 10.0 << 5.0;
    QTest::newRow("14.9") << 14.9 << 5.0;
    QTest::newRow("23.5") << 23.5 << 15.0;
    QTest::newRow("12.4") << 12.4 << 5.0;
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("none") << 0.0 << 0.0;
    // Truncation is toward zero and the remainder keeps the dividend's sign: -7.9 -> -7 -> -5, and a
    // multiple of 5 not above 0 is not lowered further.
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-7.9") << -7.9 << -5.0;
    QTest::newRow("-10.2") << -10.2 << -10.0;
}

void tst_BRScoring::lowerBound()
{
    QFETCH(double, firstAge);
    QFETCH(double, expected);
    QCOMPARE(BRScoring::xAxisLowerBound(firstAge), expected);
}

void tst_BRScoring::upperBound_data()
{
    QTest::addColumn<double>("lastAge");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.8") << 0.8 << false << 0.0;
    QTest::newRow("1.2") << 1.2 << true << 10.0;
    QTest::newRow("4.9") << 4.9 << true << 10.0;
    QTest::newRow("5.0") << 5.0 << true << 15.0;
    QTest::newRow("17.3") << 17.3 << true << 25.0;
    QTest::newRow("17.0") << 17.0 << true << 25.0;
    QTest::newRow("none") << 0.0 << false << 0.0;
    QTest::newRow("negative") << -3.0 << false << 0.0;
}

void tst_BRScoring::upperBound()
{
    QFETCH(double, lastAge);
    QFETCH(bool, changes);
    QFETCH(double, expected);
    const std::optional<double> bound = BRScoring::xAxisUpperBound(lastAge);
    QCOMPARE(bound.has_value(), changes);
    if (changes)
        QCOMPARE(*bound, expected);
}

void tst_BRScoring::ageText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<qint64>("years");
    QTest::addColumn<qint64>("months");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << "%ldy %ldm" << qint64(7) << qint64(3) << "7y 3m";
    QTest::newRow("zero") << "%ldy %ldm" << qint64(0) << qint64(0) << "0y 0m";
    QTest::newRow("negative") << "%ldy %ldm" << qint64(-1) << qint64(-2) << "-1y -2m";
    QTest::newRow("wide") << "%ldy %ldm" << qint64(1234567890123) << qint64(11) << "1234567890123y 11m";
    // A translation is text, not a printf format: other directives stay as they are, a missing marker
    // leaves the value out, and a value's own digits are never taken for a marker.
    QTest::newRow("translated") << "%ld J. %ld M." << qint64(7) << qint64(3) << "7 J. 3 M.";
    QTest::newRow("printf directives") << "%s %ldy %n %ldm %d" << qint64(2) << qint64(5) << "%s 2y %n 5m %d";
    QTest::newRow("one marker") << "%ld years" << qint64(4) << qint64(9) << "4 years";
    QTest::newRow("no marker") << "age" << qint64(4) << qint64(9) << "age";
    QTest::newRow("adjacent") << "%ld%ld" << qint64(1) << qint64(2) << "12";
}

void tst_BRScoring::ageText()
{
    QFETCH(QString, format);
    QFETCH(qint64, years);
    QFETCH(qint64, months);
    QFETCH(QString, expected);
    QCOMPARE(BRScoring::ageText(format, years, months), expected);
}

void tst_BRScoring::clickDistance_data()
{
    QTest::addColumn<qint64>("months");
    QTest::addColumn<double>("age");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("23 months at 2.0") << qint64(23) << 2.0 << qint64(1);
    QTest::newRow("25 months at 2.0") << qint64(25) << 2.0 << qint64(1);
    // -0.6 and 0.4 are both cut to 0 before the magnitude.
    QTest::newRow("24 months at 2.05") << qint64(24) << 2.05 << qint64(0);
    QTest::newRow("25 months at 2.05") << qint64(25) << 2.05 << qint64(0);
    QTest::newRow("10 months at 1.0") << qint64(10) << 1.0 << qint64(2);
    QTest::newRow("15 months at 1.0") << qint64(15) << 1.0 << qint64(3);
    QTest::newRow("-1.9 cut to -1") << qint64(10) << 1.0 / 12.0 * 11.9 << qint64(1);
    // Far outside 32 bits the difference saturates instead of wrapping or overflowing.
    QTest::newRow("far right") << qint64(0) << 1e12 << qint64(std::numeric_limits<std::int32_t>::max()) + 1;
    QTest::newRow("far left") << qint64(0) << -1e12 << qint64(std::numeric_limits<std::int32_t>::max());
}

void tst_BRScoring::clickDistance()
{
    QFETCH(qint64, months);
    QFETCH(double, age);
    QFETCH(qint64, expected);
    QCOMPARE(BRScoring::clickDistance(months, age), expected);
}

QTEST_APPLESS_MAIN(tst_BRScoring)
#include "tst_BRScoring.moc"
