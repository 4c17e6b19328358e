// The clinic table's figures of one patient: counts, first and last exam, the last examination's age and
// total score, the least-squares change per year and the severity band, over small cohorts that include
// undated, single and unordered examinations; and the band table kept as a user default.
#include "CohortTestSupport.h"
#include "cohort/ClinicModel.h"
#include "cohort/PatientSummary.h"
#include "cohort/SeverityBands.h"
#include "platform/core/UserDefaults.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace cohort_test;

Q_DECLARE_METATYPE(std::optional<Date>)
Q_DECLARE_METATYPE(QList<cohort_test::Exam>)

class TestPatientSummary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void summary_data();
    void summary();
    void slopeIsTheLeastSquaresFit();
    void bandsAreAUserDefaultWrittenOnlyWhenEdited();
    void bandTableProblems_data();
    void bandTableProblems();
};

void TestPatientSummary::summary_data()
{
    QTest::addColumn<std::optional<Date>>("birth");
    QTest::addColumn<QList<Exam>>("exams");
    QTest::addColumn<int>("count");
    QTest::addColumn<std::optional<Date>>("first");
    QTest::addColumn<std::optional<Date>>("last");
    QTest::addColumn<QVariant>("ageMonths"); // invalid: blank
    QTest::addColumn<QVariant>("lastScore");
    QTest::addColumn<QVariant>("slope");
    QTest::addColumn<QString>("band");
    QTest::addColumn<int>("plotted"); // points on the cohort graph

    const std::optional<Date> birth = day(2000, 1, 10);
    const std::optional<Date> none;
    // Two years apart, 20 then 16: four points lost in two years.
    QTest::newRow("two exams") << birth << QList<Exam>{{day(2004, 1, 10), 20}, {day(2006, 1, 10), 16}} << 2
                               << std::optional(day(2004, 1, 10)) << std::optional(day(2006, 1, 10))
                               << QVariant(72) << QVariant(16) << QVariant(-2.0) << QStringLiteral("moderate")
                               << 2;
    QTest::newRow("single exam") << birth << QList<Exam>{{day(2003, 7, 10), 24}} << 1
                                 << std::optional(day(2003, 7, 10)) << std::optional(day(2003, 7, 10))
                                 << QVariant(42) << QVariant(24) << QVariant() << QStringLiteral("normal")
                                 << 1;
    // The list is not in date order: the last exam is the latest, not the last in the list.
    QTest::newRow("unordered") << birth
                               << QList<Exam>{{day(2006, 1, 10), 12},
                                              {day(2002, 1, 10), 22},
                                              {day(2004, 1, 10), 18}}
                               << 3 << std::optional(day(2002, 1, 10)) << std::optional(day(2006, 1, 10))
                               << QVariant(72) << QVariant(12) << QVariant(-2.5) << QStringLiteral("severe")
                               << 3;
    // An undated examination counts but has no age: one dated exam is too few for a change per year.
    QTest::newRow("one dated, one undated")
        << birth << QList<Exam>{{day(2004, 1, 10), 19}, {none, 10}} << 2 << std::optional(day(2004, 1, 10))
        << std::optional(day(2004, 1, 10)) << QVariant(48) << QVariant(19) << QVariant()
        << QStringLiteral("mild") << 1;
    // Nothing dated: the last in the list gives the score, there is no age.
    QTest::newRow("all undated") << birth << QList<Exam>{{none, 23}, {none, 17}} << 2 << none << none
                                 << QVariant() << QVariant(17) << QVariant() << QStringLiteral("moderate")
                                 << 0;
    // Without a birth date the exams have dates but no ages.
    QTest::newRow("no birth date") << none << QList<Exam>{{day(2004, 1, 10), 20}, {day(2006, 1, 10), 16}} << 2
                                   << std::optional(day(2004, 1, 10)) << std::optional(day(2006, 1, 10))
                                   << QVariant() << QVariant(16) << QVariant() << QStringLiteral("moderate")
                                   << 0;
    // Two exams in the same month have one age: no slope can be fitted.
    QTest::newRow("same age") << birth << QList<Exam>{{day(2004, 1, 12), 20}, {day(2004, 1, 20), 21}} << 2
                              << std::optional(day(2004, 1, 12)) << std::optional(day(2004, 1, 20))
                              << QVariant(48) << QVariant(21) << QVariant() << QStringLiteral("mild") << 2;
    // Equal dates: the later in the list is the last.
    QTest::newRow("equal dates") << birth << QList<Exam>{{day(2004, 1, 10), 25}, {day(2004, 1, 10), 13}} << 2
                                 << std::optional(day(2004, 1, 10)) << std::optional(day(2004, 1, 10))
                                 << QVariant(48) << QVariant(13) << QVariant() << QStringLiteral("moderate")
                                 << 2;
    QTest::newRow("no exams") << birth << QList<Exam>{} << 0 << none << none << QVariant() << QVariant()
                              << QVariant() << QString() << 0;
    // A score above the table (negative points typed in) is in no band.
    QTest::newRow("beyond the bands")
        << birth << QList<Exam>{{day(2004, 1, 10), 27}} << 1 << std::optional(day(2004, 1, 10))
        << std::optional(day(2004, 1, 10)) << QVariant(48) << QVariant(27) << QVariant() << QString() << 1;
    // An exam on the birth day is plotted at age 0 and counts for the change per year; one dated before
    // the birth is not plotted, as on the document's graph.
    QTest::newRow("exam on the birth day")
        << birth << QList<Exam>{{day(2000, 1, 10), 24}, {day(2002, 1, 10), 20}} << 2
        << std::optional(day(2000, 1, 10)) << std::optional(day(2002, 1, 10)) << QVariant(24) << QVariant(20)
        << QVariant(-2.0) << QStringLiteral("mild") << 2;
    QTest::newRow("exam before birth")
        << birth << QList<Exam>{{day(1999, 12, 1), 25}, {day(2001, 1, 10), 23}, {day(2003, 1, 10), 21}} << 3
        << std::optional(day(1999, 12, 1)) << std::optional(day(2003, 1, 10)) << QVariant(36) << QVariant(21)
        << QVariant(-1.0) << QStringLiteral("mild") << 2;
}

void TestPatientSummary::summary()
{
    QFETCH(std::optional<Date>, birth);
    QFETCH(QList<Exam>, exams);
    const PatientSummary s = summarizePatient(patient(QStringLiteral("P"), birth, exams));
    QTEST(static_cast<int>(s.examinationCount), "count");
    QTEST(s.firstExamDate, "first");
    QTEST(s.lastExamDate, "last");
    QFETCH(QVariant, ageMonths);
    QCOMPARE(s.ageInMonthsAtLastExam.has_value(), ageMonths.isValid());
    if (ageMonths.isValid())
        QCOMPARE(*s.ageInMonthsAtLastExam, ageMonths.toLongLong());
    QFETCH(QVariant, lastScore);
    QCOMPARE(s.lastTotalScore.has_value(), lastScore.isValid());
    if (lastScore.isValid())
        QCOMPARE(*s.lastTotalScore, lastScore.toLongLong());
    QFETCH(QVariant, slope);
    QCOMPARE(s.changePerYear.has_value(), slope.isValid());
    if (slope.isValid())
        QVERIFY(qAbs(*s.changePerYear - slope.toDouble()) < 1e-9);
    QTEST(ClinicModel::bandLabel(SeverityBands::defaultBands(), s.lastTotalScore), "band");
    QTEST(static_cast<int>(s.series.size()), "plotted");
    QVERIFY(std::is_sorted(s.series.cbegin(), s.series.cend(),
                           [](const ScorePoint& a, const ScorePoint& b) { return a.age < b.age; }));
    if (!s.series.isEmpty())
        QVERIFY(s.series.constFirst().age >= 0.0);
}

void TestPatientSummary::slopeIsTheLeastSquaresFit()
{
    // On a line, then scattered about one (sxy / sxx = 8 / 5), then too few or all at one age.
    QCOMPARE(leastSquaresSlope({{1, 5}, {2, 7}, {3, 9}, {4, 11}}), std::optional(2.0));
    QCOMPARE(leastSquaresSlope({{1, 6}, {2, 6}, {3, 10}, {4, 10}}), std::optional(1.6));
    QCOMPARE(leastSquaresSlope({{1, 6}}), std::nullopt);
    QCOMPARE(leastSquaresSlope({{2, 6}, {2, 9}}), std::nullopt);
}

void TestPatientSummary::bandsAreAUserDefaultWrittenOnlyWhenEdited()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("defaults.ini"));
    UserDefaults defaults(ini);
    SeverityBands::registerDefaults(defaults);
    QCOMPARE(SeverityBands::bands(defaults), SeverityBands::defaultBands());
    defaults.synchronize();
    QVERIFY(!QSettings(ini, QSettings::IniFormat).contains(QString::fromLatin1(SeverityBands::kDefaultsKey)));

    // Storing what is registered changes nothing.
    SeverityBands::setBands(defaults, SeverityBands::defaultBands());
    defaults.synchronize();
    QVERIFY(!QSettings(ini, QSettings::IniFormat).contains(QString::fromLatin1(SeverityBands::kDefaultsKey)));

    const QList<SeverityBand> edited = {{QStringLiteral("good; really"), 20, {}},
                                        {QStringLiteral("poor"), {}, 19}};
    SeverityBands::setBands(defaults, edited);
    defaults.synchronize();
    QVERIFY(QSettings(ini, QSettings::IniFormat).contains(QString::fromLatin1(SeverityBands::kDefaultsKey)));
    UserDefaults reread(ini);
    SeverityBands::registerDefaults(reread);
    QCOMPARE(SeverityBands::bands(reread), edited);
    QCOMPARE(SeverityBands::bandFor(edited, 35)->label, QStringLiteral("good; really"));
    QCOMPARE(SeverityBands::bandFor(edited, -4)->label, QStringLiteral("poor"));

    // Going back to the registered table removes the user's value.
    SeverityBands::setBands(reread, SeverityBands::defaultBands());
    reread.synchronize();
    QVERIFY(!QSettings(ini, QSettings::IniFormat).contains(QString::fromLatin1(SeverityBands::kDefaultsKey)));
}

void TestPatientSummary::bandTableProblems_data()
{
    QTest::addColumn<QList<SeverityBand>>("bands");
    QTest::addColumn<bool>("usable");
    QTest::newRow("defaults") << SeverityBands::defaultBands() << true;
    QTest::newRow("open ends") << QList<SeverityBand>{{QStringLiteral("a"), {}, 10},
                                                      {QStringLiteral("b"), 11, {}}}
                               << true;
    QTest::newRow("overlap") << QList<SeverityBand>{{QStringLiteral("a"), 10, 20},
                                                    {QStringLiteral("b"), 20, 25}}
                             << false;
    QTest::newRow("two open below") << QList<SeverityBand>{{QStringLiteral("a"), {}, 10},
                                                           {QStringLiteral("b"), {}, 5}}
                                    << false;
    QTest::newRow("reversed") << QList<SeverityBand>{{QStringLiteral("a"), 20, 10}} << false;
    QTest::newRow("unnamed") << QList<SeverityBand>{{QStringLiteral(" "), 20, 25}} << false;
}

void TestPatientSummary::bandTableProblems()
{
    QFETCH(QList<SeverityBand>, bands);
    QFETCH(bool, usable);
    QCOMPARE(SeverityBands::problemWith(bands).isEmpty(), usable);
}

QTEST_GUILESS_MAIN(TestPatientSummary)
#include "tst_PatientSummary.moc"
