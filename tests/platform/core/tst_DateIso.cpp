/*
 * Checks the ISO text of a Date, which stores seconds from the start of 2001 in UTC as a double. A
 * fixed table pins down known texts, and random doubles then go to text and back and must return
 * unchanged, with no digit to spare. The remaining tests cover what has to be refused: malformed
 * text, which must leave the output argument alone, and moments outside the years -1,000,000 to
 * 1,000,000, which have no text.
 */
#include "platform/core/Date.h"

#include <QtTest>
#include <bit>
#include <random>

// ISO 8601 texts of dates: exact round trips of the stored double, fewest digits, and strict parsing.
class tst_DateIso : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void roundTripsEveryDouble_data();
    void roundTripsEveryDouble();
    void refusesMalformedTexts_data();
    void refusesMalformedTexts();
    void nonFiniteHasNoText();
};

void tst_DateIso::formats_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("iso");
    QTest::newRow("reference date") << 0.0 << "2001-01-01T00:00:00Z";
    QTest::newRow("birth date of the vectors") << 6307200.0 << "2001-03-15T00:00:00Z";
    QTest::newRow("integral sample") << 21692800.0 << "2001-09-09T01:46:40Z";
    QTest::newRow("fractional sample") << 700000000.523 << "2023-03-08T20:26:40.523Z";
    QTest::newRow("tenth") << 0.1 << "2001-01-01T00:00:00.1Z";
    QTest::newRow("one second before") << -1.0 << "2000-12-31T23:59:59Z";
    // The fraction counts forward from the whole second below: -0.5 is -1 + 0.5, so it reads 59.5.
    // In the next row -1234567.25 is -1234568 + 0.75 and ends in .75.
    QTest::newRow("half a second before") << -0.5 << "2000-12-31T23:59:59.5Z";
    QTest::newRow("negative fraction") << -1234567.25 << "2000-12-17T17:03:52.75Z";
    QTest::newRow("1970") << -978307200.0 << "1970-01-01T00:00:00Z";
    QTest::newRow("1930 birth") << -2234304000.0 << "1930-03-15T00:00:00Z";
    QTest::newRow("leap day") << -26481600.0 << "2000-02-29T12:00:00Z";
    QTest::newRow("year 1") << -63113904000.0 << "0001-01-01T00:00:00Z";
    // There is a year 0, and it is a leap year: it starts 31622400 seconds, or 366 days, before
    // year 1. Years before it carry a minus sign and still four digits.
    QTest::newRow("year 0") << -63145526400.0 << "0000-01-01T00:00:00Z";
    QTest::newRow("year -1") << -63145612800.0 << "-0001-12-31T00:00:00Z";
    QTest::newRow("year 9999") << 252423993599.0 << "9999-12-31T23:59:59Z";
    // One second after the row above; the year grows to five digits without a plus sign.
    QTest::newRow("five-digit year") << 252423993600.0 << "10000-01-01T00:00:00Z";
    QTest::newRow("millisecond") << 1.001 << "2001-01-01T00:00:01.001Z";
}

void tst_DateIso::formats()
{
    QFETCH(double, seconds);
    QFETCH(QString, iso);
    QCOMPARE(Date(seconds).toIsoString(), iso);
    Date back;
    QVERIFY(Date::fromIsoString(iso, &back));
    // The bits are compared because QCOMPARE on doubles is approximate and would accept a
    // neighbouring value.
    QCOMPARE(std::bit_cast<quint64>(back.timeIntervalSinceReferenceDate()), std::bit_cast<quint64>(seconds));
}

void tst_DateIso::roundTripsEveryDouble_data()
{
    // Every double of the range reads back, with the fewest digits that do.
    QTest::addColumn<double>("nearest");
    QTest::addColumn<double>("farthest");
    QTest::addColumn<int>("decimals"); // -1: arbitrary bits
    // 8388608 is 2 to the power 23. From there on neighbouring doubles are at least 2^-29 seconds
    // apart, about 1.9 nanoseconds.
    QTest::newRow("arbitrary, 97 days to 100 years") << 8388608.0 << 3.2e9 << -1;
    QTest::newRow("arbitrary, up to 5000 years") << 8388608.0 << 1.6e11 << -1;
    QTest::newRow("milliseconds within a day") << 0.0 << 86400.0 << 3;
    QTest::newRow("microseconds within a year") << 0.0 << 3.2e7 << 6;
    QTest::newRow("nanoseconds within 97 days") << 0.0 << 8388608.0 << 9;
    // Nearer than 97 days a double may be finer than a nanosecond: it takes more digits, still exact.
    QTest::newRow("arbitrary, within 97 days") << 0.0 << 8388608.0 << -1;
    QTest::newRow("arbitrary, within a millisecond") << 0.0 << 0.001 << -1;
    // The upper bound stays just short of the end of the year 1,000,000, at about 3.149e13
    // seconds, since later dates have no text.
    QTest::newRow("arbitrary, near a million years") << 3.0e13 << 3.14e13 << -1;
}

void tst_DateIso::roundTripsEveryDouble()
{
    QFETCH(double, nearest);
    QFETCH(double, farthest);
    QFETCH(int, decimals);
    // The fixed seed gives the same values on each run with the same library, so a failure can be
    // repeated.
    std::mt19937_64 random(20010101);
    std::uniform_real_distribution<double> spread(nearest, farthest);
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds are negative, so dates before 2001 are tested as often as later ones.
        double seconds = spread(random) * (i % 2 ? -1 : 1);
        if (decimals >= 0) {
            const double scale = std::pow(10.0, decimals);
            // Rounds to the wanted number of decimals: with 3, 1.23456 becomes 1235 / 1000 =
            // 1.235.
            seconds = std::round(seconds * scale) / scale;
        }
        const QString iso = Date(seconds).toIsoString();
        Date back;
        QVERIFY2(Date::fromIsoString(iso, &back), qPrintable(iso));
        // An exact comparison, not QCOMPARE. The message prints 17 significant digits, enough to
        // tell any two doubles apart.
        if (back.timeIntervalSinceReferenceDate() != seconds)
            QFAIL(qPrintable(QStringLiteral("%1 -> %2 -> %3")
                                 .arg(seconds, 0, 'g', 17)
                                 .arg(iso)
                                 .arg(back.timeIntervalSinceReferenceDate(), 0, 'g', 17)));
        // Fewest digits: one digit less does not read back.
        const qsizetype dot = iso.indexOf(QLatin1Char('.'));
        // The size less the dot's position less 2 is the number of fraction digits: a text ending
        // in .523Z has 3. A single digit is left alone, because without it the fraction would be
        // empty and the text refused.
        if (dot > 0 && iso.size() - dot - 2 > 1) {
            QString shorter = iso;
            // Removes the last digit, which stands just before the Z.
            shorter.remove(shorter.size() - 2, 1);
            Date other;
            QVERIFY(Date::fromIsoString(shorter, &other));
            QVERIFY2(other.timeIntervalSinceReferenceDate() != seconds, qPrintable(iso));
        }
    }
}

void tst_DateIso::refusesMalformedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no zone") << "2001-01-01T00:00:00";
    QTest::newRow("space") << "2001-01-01 00:00:00Z";
    QTest::newRow("offset zone") << "2001-01-01T00:00:00+01:00";
    QTest::newRow("29 February of a common year") << "2001-02-29T00:00:00Z";
    // 1900 is divisible by 100 but not by 400, so it is a common year.
    QTest::newRow("29 February of 1900") << "1900-02-29T00:00:00Z";
    QTest::newRow("month 13") << "2001-13-01T00:00:00Z";
    QTest::newRow("day 0") << "2001-01-00T00:00:00Z";
    QTest::newRow("hour 24") << "2001-01-01T24:00:00Z";
    // Leap seconds are not accepted, since the stored count has no place for them.
    QTest::newRow("second 60") << "2001-01-01T00:00:60Z";
    QTest::newRow("empty fraction") << "2001-01-01T00:00:00.Z";
    QTest::newRow("after the last year") << "1000001-01-01T00:00:00Z";
    QTest::newRow("before the first year") << "-1000001-12-31T23:59:59Z";
    QTest::newRow("short year") << "201-01-01T00:00:00Z";
    QTest::newRow("empty") << "";
    QTest::newRow("trailing text") << "2001-01-01T00:00:00Zx";
}

void tst_DateIso::refusesMalformedTexts()
{
    QFETCH(QString, text);
    // 42.0 is a marker: a refused text must leave the caller's date as it was.
    Date out(42.0);
    QVERIFY(!Date::fromIsoString(text, &out));
    QCOMPARE(out.timeIntervalSinceReferenceDate(), 42.0);
}

void tst_DateIso::nonFiniteHasNoText()
{
    QVERIFY(Date(qQNaN()).toIsoString().isEmpty());
    QVERIFY(Date(qInf()).toIsoString().isEmpty());
    // Finite but far out of range, so it has no text either; the next value, in about the year
    // 921,000, still has one.
    QVERIFY(Date(-1e300).toIsoString().isEmpty());
    QVERIFY(!Date(2.9e13).toIsoString().isEmpty());
    // The range's ends: the first and last moments of the years -1,000,000 and 1,000,000.
    Date first;
    Date last;
    QVERIFY(Date::fromIsoString(QStringLiteral("-1000000-01-01T00:00:00Z"), &first));
    // At this distance doubles are 1/256 of a second apart. The fraction .99 is stored as 253/256
    // and still prints as .99, whereas .999 below rounds up to the next full second.
    QVERIFY(Date::fromIsoString(QStringLiteral("1000000-12-31T23:59:59.99Z"), &last));
    QVERIFY(first.isWithinIsoRange() && last.isWithinIsoRange());
    QCOMPARE(first.toIsoString(), QStringLiteral("-1000000-01-01T00:00:00Z"));
    QCOMPARE(last.toIsoString(), QStringLiteral("1000000-12-31T23:59:59.99Z"));
    // So close to the end that the double is the start of the next year: refused like that year.
    QVERIFY(!Date::fromIsoString(QStringLiteral("1000000-12-31T23:59:59.999Z"), &last));
    // One double before the first moment is already outside, so that limit is exact. One double
    // after last is still inside, as 254/256 falls short of the full second.
    QVERIFY(!Date(std::nextafter(first.timeIntervalSinceReferenceDate(), -1e300)).isWithinIsoRange());
    QVERIFY(Date(std::nextafter(first.timeIntervalSinceReferenceDate(), -1e300)).toIsoString().isEmpty());
    QVERIFY(Date(std::nextafter(last.timeIntervalSinceReferenceDate(), 1e300)).isWithinIsoRange());
    QVERIFY(Date(last.timeIntervalSinceReferenceDate() + 1).toIsoString().isEmpty());
    // Digits beyond the nine of a nanosecond are read too, and trailing zeros change nothing.
    Date fine;
    // Thirteen digits with the 1 in twelfth place; a reader that stopped at nine would give 0.
    QVERIFY(Date::fromIsoString(QStringLiteral("2001-01-01T00:00:00.0000000000010Z"), &fine));
    QCOMPARE(fine.timeIntervalSinceReferenceDate(), 1e-12);
    QVERIFY(Date::fromIsoString(QStringLiteral("2000-12-31T23:59:59.50Z"), &fine));
    QCOMPARE(fine.timeIntervalSinceReferenceDate(), -0.5);
}

QTEST_GUILESS_MAIN(tst_DateIso)
#include "tst_DateIso.moc"
