// The examinations' arithmetic: the age axis bounds, the age text and the click distance.
#include "model/BRScoring.h"

#include <QTest>
#include <limits>

class tst_BRScoring : public QObject
{
    Q_OBJECT

private slots:
    void lowerBound_data();
    void lowerBound();
    void upperBound_data();
    void upperBound();
    void ageText_data();
    void ageText();
    void clickDistance_data();
    void clickDistance();
};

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
