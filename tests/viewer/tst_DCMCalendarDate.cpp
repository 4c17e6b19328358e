/*
 * Converts moments to DICOM date and time texts and compares them with values worked out by hand
 * for two time zones. Each row carries both the UTC and the Auckland result, and the TZ variable
 * of the running process decides which pair is expected. The same moment goes through the typed
 * functions and their QVariant forms, which must agree. A second table holds values that are no
 * usable date and must give a null result with an empty text.
 */
#include "viewer/DCMCalendarDate.h"

#include <QTest>
#include <cmath>
#include <limits>

// DICOM dates and times of moments in the local zone. The test runs once with TZ=UTC and once with
// TZ=Pacific/Auckland (UTC+12, +13 in its summer), so a conversion that ignores the zone, or applies
// it the wrong way round, fails in one of them.
class TestDCMCalendarDate : public QObject
{
    Q_OBJECT
private slots:
    void formatsInLocalTime_data();
    void formatsInLocalTime();
    void noDateGivesNull_data();
    void noDateGivesNull();
};

void TestDCMCalendarDate::formatsInLocalTime_data()
{
    QTest::addColumn<double>("secondsSince1970");
    QTest::addColumn<QString>("utcDate");
    QTest::addColumn<QString>("utcTime");
    QTest::addColumn<QString>("aucklandDate");
    QTest::addColumn<QString>("aucklandTime");
    // The first row fixes this constant as 2001-01-01 00:00 UTC. January is summer in Auckland, so
    // 13 hours are added there.
    const double ref = Date::kReferenceDateSince1970;
    QTest::newRow("reference date") << ref << "20010101"
                                    << "000000.000000"
                                    << "20010101"
                                    << "130000.000000";
    // One hour before the reference is 23:00 on 31 December in UTC. Adding 13 hours gives noon on
    // 1 January, so the date text has to follow the zone as well as the time text.
    QTest::newRow("day before in UTC, next day east") << ref - 3600 << "20001231"
                                                      << "230000.000000"
                                                      << "20010101"
                                                      << "120000.000000";
    QTest::newRow("microseconds") << ref + 0.25 << "20010101"
                                  << "000000.250000"
                                  << "20010101"
                                  << "130000.250000";
    // To six decimals 59.9999996 seconds is 60.000000. That must carry into the minute and give
    // 000100, never a seconds field of 60.
    QTest::newRow("rounds up into the next second") << ref + 59.9999996 << "20010101"
                                                    << "000100.000000"
                                                    << "20010101"
                                                    << "130100.000000";
    // 1969 has 365 days, so this is its first midnight in UTC. Auckland is only 12 hours ahead
    // here although it is January, because it kept no summer time that year.
    QTest::newRow("before 1970") << -365.0 * 86400 << "19690101"
                                 << "000000.000000"
                                 << "19690101"
                                 << "120000.000000";
    // Negative seconds must round down to the whole second below: -0.5 is second -1 plus half a
    // second. Cutting towards zero would put it in the wrong second.
    QTest::newRow("half a second before 1970") << -0.5 << "19691231"
                                               << "235959.500000"
                                               << "19700101"
                                               << "115959.500000";
    QTest::newRow("southern winter") << 1751328000.0 /* 2025-07-01 00:00 UTC */ << "20250701"
                                     << "000000.000000"
                                     << "20250701"
                                     << "120000.000000";
}

void TestDCMCalendarDate::formatsInLocalTime()
{
    QFETCH(double, secondsSince1970);
    QFETCH(QString, utcDate);
    QFETCH(QString, utcTime);
    QFETCH(QString, aucklandDate);
    QFETCH(QString, aucklandTime);
    // The zone is a property of the process, so one run covers one column pair. Under another TZ
    // neither pair applies, and the test fails with a message instead of comparing.
    const bool auckland = qgetenv("TZ") == "Pacific/Auckland";
    QVERIFY2(auckland || qgetenv("TZ") == "UTC", "run with TZ=UTC or TZ=Pacific/Auckland");
    const QString expectedDate = auckland ? aucklandDate : utcDate;
    const QString expectedTime = auckland ? aucklandTime : utcTime;

    const Date moment = Date::fromTimeIntervalSince1970(secondsSince1970);
    const DCMCalendarDate date = DCMCalendarDate::dicomDateWithDate(moment);
    const DCMCalendarDate time = DCMCalendarDate::dicomTimeWithDate(moment);
    QCOMPARE(date.kind(), DCMCalendarDate::Kind::Date);
    QCOMPARE(time.kind(), DCMCalendarDate::Kind::Time);
    QCOMPARE(date.dateString(), expectedDate);
    QCOMPARE(time.dateString(), expectedTime);
    // The QVariant forms, as a plug-in hands over values from a notification, agree.
    QCOMPARE(DCMCalendarDate::dicomDateWithDate(QVariant::fromValue(moment)), date);
    QCOMPARE(DCMCalendarDate::dicomTimeWithDate(QVariant::fromValue(moment)), time);
}

void TestDCMCalendarDate::noDateGivesNull_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("absent") << QVariant();
    // Text that already looks like a DICOM date is still not a moment and is not passed through.
    QTest::newRow("a text") << QVariant(QStringLiteral("20010101"));
    // A bare zero must not be taken for the reference date, which is what Date(0) stands for.
    QTest::newRow("a number") << QVariant(0.0);
    QTest::newRow("not a number") << QVariant::fromValue(Date(std::numeric_limits<double>::quiet_NaN()));
    QTest::newRow("infinite") << QVariant::fromValue(Date(std::numeric_limits<double>::infinity()));
    // 1e13 seconds are about 317,000 years, too many for the four-digit year of a DICOM date. The
    // next row goes about 3,170 years back from 2001, to before year 1.
    QTest::newRow("past year 9999") << QVariant::fromValue(Date(1e13));
    QTest::newRow("before year 1") << QVariant::fromValue(Date(-1e11));
}

void TestDCMCalendarDate::noDateGivesNull()
{
    QFETCH(QVariant, value);
    QVERIFY(DCMCalendarDate::dicomDateWithDate(value).isNull());
    QVERIFY(DCMCalendarDate::dicomTimeWithDate(value).isNull());
    // The text of a null date is empty, so no placeholder date can reach a file.
    QVERIFY(DCMCalendarDate::dicomDateWithDate(value).dateString().isEmpty());
}

QTEST_GUILESS_MAIN(TestDCMCalendarDate)
#include "tst_DCMCalendarDate.moc"
