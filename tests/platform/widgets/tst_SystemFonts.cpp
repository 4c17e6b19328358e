/*
 * Compares the fonts a process gets when SystemFonts loads the configuration with those it gets
 * when Qt does. The executable has two roles, chosen in main: given --describe and a way, it
 * writes a description of its fonts to standard output; otherwise it runs the tests. Each row
 * starts two such children in the same locale, one for "qt" and one for its own way, and compares
 * their output byte for byte.
 */
#include "platform/widgets/SystemFonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QProcess>
#include <QtTest>
#include <cstdio>

// The font configuration loaded beside the start-up must give the program the very fonts Qt gives it when
// it loads the configuration itself, whichever thread does the load and whenever it starts. Each way is a
// process of its own (the test's own executable with --describe), which describes the fonts it gets.
namespace {

// The way decides when the load starts: ahead of the application object for "before" and
// "awaited", after it for "after" and "taken". A way such as "qt" calls neither load function, yet
// still goes through awaitLoad and join, so both have to cope with that.
int describeFonts(int argc, char** argv, const QString& way)
{
    const bool early = way == QLatin1String("before") || way == QLatin1String("awaited");
    if (early)
        SystemFonts::loadBeforeApplication();
    QApplication application(argc, argv);
    if (way == QLatin1String("taken")) {
        SystemFonts::awaitLoad();
        SystemFonts::load();
    } else if (way == QLatin1String("after")) {
        SystemFonts::load();
    }
    // The thread's own load, joined before the first text; or the first text right away, as the launch does.
    if (way == QLatin1String("before") || way == QLatin1String("after"))
        SystemFonts::join();
    else
        SystemFonts::awaitLoad();
    QFont bold = QApplication::font();
    bold.setBold(true);
    QFont small = QApplication::font();
    small.setPointSizeF(7.5);
    const QList<QFont> fonts = {QApplication::font(),
                                bold,
                                small,
                                QFont(QStringLiteral("Sans Serif"), 11),
                                QFont(QStringLiteral("Serif"), 12),
                                QFont(QStringLiteral("Monospace"), 10),
                                QFontDatabase::systemFont(QFontDatabase::FixedFont)};
    QString description = QStringLiteral("families %1\n").arg(QFontDatabase::families().join(u','));
    for (const QFont& font : fonts) {
        // The line starts with the font as requested; QFontInfo and the metrics show what it was
        // matched to.
        const QFontInfo info(font);
        const QFontMetricsF metrics(font);
        description += QStringLiteral("%1: %2 %3 %4px h%5 w%6\n")
                           .arg(font.toString(), info.family(), info.styleName())
                           .arg(info.pixelSize())
                           .arg(metrics.height())
                           .arg(metrics.horizontalAdvance(QStringLiteral("Brasfield 12.5 \u00e9\u00df")));
    }
    std::fputs(description.toUtf8().constData(), stdout);
    // A second join for "before" and "after"; the other ways join here, while the application
    // object still exists.
    SystemFonts::join();
    return 0;
}

} // namespace

class TestSystemFonts : public QObject
{
    Q_OBJECT

private slots:
    void fontsAreThoseQtLoadsItself_data();
    void fontsAreThoseQtLoadsItself();

private:
    static QByteArray describe(const QString& way, const QString& locale);
};

QByteArray TestSystemFonts::describe(const QString& way, const QString& locale)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--describe"), way});
    // A child that runs past 60 seconds, crashes or exits with an error yields an empty array.
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput();
}

void TestSystemFonts::fontsAreThoseQtLoadsItself_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"C", "en_US.UTF-8"}) {
        QTest::addRow("thread started before the application, %s", locale) << "before" << locale;
        QTest::addRow("thread started with the application, %s", locale) << "after" << locale;
        QTest::addRow("awaited at once, %s", locale) << "awaited" << locale;
        QTest::addRow("taken over before the thread began, %s", locale) << "taken" << locale;
    }
}

void TestSystemFonts::fontsAreThoseQtLoadsItself()
{
    QFETCH(QString, way);
    QFETCH(QString, locale);
    const QByteArray byQt = describe(QStringLiteral("qt"), locale);
    // Two failed children would both give empty output and compare equal, so the reference is
    // checked first. A full description has one families line and seven font lines, hence at least
    // 8 line ends.
    QVERIFY(byQt.count('\n') > 7);
    QVERIFY(!byQt.contains("families \n"));
    QCOMPARE(describe(way, locale), byQt);
}

int main(int argc, char** argv)
{
    // Handled before the application object below is made, because the child creates a
    // QApplication of its own, and for some ways only after starting the load.
    if (argc == 3 && QByteArray(argv[1]) == "--describe")
        return describeFonts(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    TestSystemFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SystemFonts.moc"
