// The embedded French and German tables of the document window's texts. Every "BRDocument" key that the
// sources look up has a translation that ends as its key does (the legend lays its columns out with
// the trailing tabs: a key ending in tabs has a translation ending in tabs, their number chosen so that
// the longer label reaches the same column; a carriage return stays) and keeps both "%ld" of the age
// format; a text without an entry, such as the untranslated "Score", shows its key; and Pelion's
// start-up installs the table of the system locale.
#include "app/MainInterface.h"
#include "platform/widgets/ApplicationMain.h"

#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>

namespace {

const char* const kContext = "BRDocument";

// A C++ string literal's text with its escapes resolved (the sources use \t, \r, \n, \\ and \").
QString unescaped(const QString& literal)
{
    QString text;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal.at(i) != QLatin1Char('\\') || i + 1 == literal.size()) {
            text += literal.at(i);
            continue;
        }
        const QChar next = literal.at(++i);
        text += next == QLatin1Char('t')   ? QChar(u'\t')
                : next == QLatin1Char('r') ? QChar(u'\r')
                : next == QLatin1Char('n') ? QChar(u'\n')
                                           : next;
    }
    return text;
}

// Every key the document and the graphs look up in the "BRDocument" table, read from their sources.
QStringList keysInSources()
{
    // localized("..."), labelled("..."), translate("BRDocument", "...") and
    // QT_TRANSLATE_NOOP("BRDocument", "..."), the key's escapes included; a key may be written as
    // several adjacent literals.
    static const QRegularExpression lookup(QStringLiteral(
        "(?:\\blocalized|\\blabelled|translate\\(\"BRDocument\",|TRANSLATE_NOOP\\(\"BRDocument\",)"
        "\\s*\\(?\\s*((?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+)"));
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList keys;
    for (const char* folder : {"document", "graphs"}) {
        QDirIterator it(QStringLiteral(PELION_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp")}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString source = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch& m : lookup.globalMatch(source)) {
                QString key;
                for (const QRegularExpressionMatch& part : literal.globalMatch(m.captured(1)))
                    key += unescaped(part.captured(1));
                if (!keys.contains(key))
                    keys << key;
            }
        }
    }
    return keys;
}

// The run of tabs, carriage returns and line feeds that ends a text, with a run of tabs written as one
// tab: how many a label needs to reach the value column depends on its length.
QString trailingControls(const QString& text)
{
    qsizetype start = text.size();
    while (start > 0 &&
           (text.at(start - 1) == u'\t' || text.at(start - 1) == u'\r' || text.at(start - 1) == u'\n'))
        --start;
    QString controls = text.mid(start);
    static const QRegularExpression tabs(QStringLiteral("\t+"));
    controls.replace(tabs, QStringLiteral("\t"));
    return controls;
}

} // namespace

class tst_PelionTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyKeyTranslatedKeepingTabsAndReturns_data();
    void everyKeyTranslatedKeepingTabsAndReturns();
    void knownTranslations_data();
    void knownTranslations();
    void startUpInstallsTheSystemLocalesTable();
    void windowCommandsAndDialogsTranslated_data();
    void windowCommandsAndDialogsTranslated();

private:
    QStringList m_keys;
};

void tst_PelionTranslations::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_keys = keysInSources();
    // The lookups of the legend, the age, the tab and the graphs at least; a broken scan finds none.
    for (const char* key : {"Identifier:\t\t", "Notes:\r", "%ldy %ldm", "Contribution", "Age (Years)",
                            "Brasfield et al.  Pediatrics, 1979; 63(1): 24-9", "Total Score:\t\t"})
        QVERIFY2(m_keys.contains(QString::fromUtf8(key)), key);
}

void tst_PelionTranslations::everyKeyTranslatedKeepingTabsAndReturns_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("French") << "fr";
    QTest::newRow("German") << "de";
}

void tst_PelionTranslations::everyKeyTranslatedKeepingTabsAndReturns()
{
    QFETCH(QString, language);
    QTranslator table;
    QVERIFY(table.load(QLocale(language), QStringLiteral("pelion"), QStringLiteral("_"),
                       QStringLiteral(":/translations")));
    for (const QString& key : std::as_const(m_keys)) {
        const QString translation = table.translate(kContext, key.toUtf8().constData());
        QVERIFY2(!translation.isEmpty(), qPrintable(QStringLiteral("no translation of \"%1\"").arg(key)));
        QVERIFY2(trailingControls(translation) == trailingControls(key),
                 qPrintable(QStringLiteral("\"%1\" does not end as its key does").arg(translation)));
        QCOMPARE(translation.count(QStringLiteral("%ld")), key.count(QStringLiteral("%ld")));
    }
    // The graph's y title is the one text that stays English: the table has no entry, so it is the key.
    QVERIFY(table.translate(kContext, "Score").isEmpty());
}

void tst_PelionTranslations::knownTranslations_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("translation");
    QTest::newRow("fr notes") << "fr"
                              << "Notes:\r"
                              << "Notes\u00a0:\r";
    QTest::newRow("fr age") << "fr"
                            << "%ldy %ldm"
                            << "%lda %ldm";
    QTest::newRow("fr air trapping") << "fr"
                                     << "Air Trapping:\t"
                                     << "Piégeage\u00a0:\t\t";
    // The legend's short form of a category is the fields' term shortened, never another word.
    QTest::newRow("fr large lesions") << "fr"
                                      << "Large Lesions:\t"
                                      << "Lésions étend.\u00a0:\t";
    QTest::newRow("de total") << "de"
                              << "Total Score:\t\t"
                              << "Gesamtpunkte:\t";
    QTest::newRow("de age") << "de"
                            << "Age:\t\t\t"
                            << "Alter:\t\t\t";
    QTest::newRow("de tab") << "de"
                            << "Contribution"
                            << "Beitrag";
}

void tst_PelionTranslations::knownTranslations()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, translation);
    QTranslator table;
    QVERIFY(table.load(QStringLiteral(":/translations/pelion_%1.qm").arg(language)));
    QCOMPARE(table.translate(kContext, key.toUtf8().constData()), translation);
}

void tst_PelionTranslations::startUpInstallsTheSystemLocalesTable()
{
    const QString language = QLocale::system().name().left(2);
    QVERIFY2(language == QLatin1String("en") || language == QLatin1String("fr") ||
                 language == QLatin1String("de"),
             qPrintable(QLocale::system().name()));
    const QString before = QCoreApplication::translate(kContext, "Total Score:\t\t");
    QCOMPARE(before, QStringLiteral("Total Score:\t\t"));

    const ApplicationLaunch launch(pelionApplicationDescription());
    const QString expected = language == QLatin1String("fr")   ? QStringLiteral("Score total\u00a0:\t\t")
                             : language == QLatin1String("de") ? QStringLiteral("Gesamtpunkte:\t")
                                                               : QStringLiteral("Total Score:\t\t");
    QCOMPARE(QCoreApplication::translate(kContext, "Total Score:\t\t"), expected);
    // Whatever the table, a text it lacks shows its key.
    QCOMPARE(QCoreApplication::translate(kContext, "Score"), QStringLiteral("Score"));
    QCOMPARE(QCoreApplication::translate(kContext, "No such text:\t"), QStringLiteral("No such text:\t"));
}

void tst_PelionTranslations::windowCommandsAndDialogsTranslated_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("French") << "fr";
    QTest::newRow("German") << "de";
}

void tst_PelionTranslations::windowCommandsAndDialogsTranslated()
{
    QFETCH(QString, language);
    QTranslator table;
    QVERIFY(table.load(QStringLiteral(":/translations/pelion_%1.qm").arg(language)));
    // The menus, buttons and dialogs of the document machinery, the examination commands and the export.
    const QList<QPair<const char*, const char*>> texts = {
        {"DocumentController", "&File"},
        {"DocumentController", "Save &As\u2026"},
        {"DocumentController", "Don\u2019t Save"},
        {"DocumentController", "%1 is not a %2 document, or it is damaged."},
        {"LoomworkDocument", "E&xamination"},
        {"LoomworkDocument", "Export &Both Graphs"},
        {"LoomworkExport", "Print Previe&w\u2026"},
        {"LoomworkExportUserInterface", "%1 already exists. Do you want to replace it?"},
    };
    for (const auto& [context, key] : texts) {
        const QString translation = table.translate(context, key);
        QVERIFY2(!translation.isEmpty() && translation != QString::fromUtf8(key),
                 qPrintable(QStringLiteral("%1: no translation of \"%2\"").arg(context, key)));
        QCOMPARE(translation.count(QStringLiteral("%1")), QString::fromUtf8(key).count(QStringLiteral("%1")));
    }
    // Standard dialogs (file dialogs, message box buttons) take Qt's own table, which the start-up loads
    // from Qt's translations folder.
    QTranslator qt;
    QVERIFY2(qt.load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
             qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QVERIFY(!qt.translate("QPlatformTheme", "Cancel").isEmpty());
}

QTEST_MAIN(tst_PelionTranslations)
#include "tst_PelionTranslations.moc"
