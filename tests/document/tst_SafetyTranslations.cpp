// The French and German texts of the questions that keep documents safe (a file changed by another
// program, the reload offer, recovered changes): every text the platform's safety sources look up in
// the "DocumentController" table has a translation in both languages, with the same placeholders.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

namespace {

// The texts of tr("...") in the named sources, adjacent literals joined, \n and \u2026 resolved.
QStringList textsInSources()
{
    static const QRegularExpression call(QStringLiteral("\\btr\\(((?:\\s*\"(?:[^\"\\\\]|\\\\.)*\")+)"));
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList texts;
    for (const char* source :
         {"platform/widgets/DocumentDiskChanges.cpp", "platform/widgets/Autosaver.cpp"}) {
        QFile file(QStringLiteral(PELION_SOURCE_DIR "/") + QLatin1String(source));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString code = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& m : call.globalMatch(code)) {
            QString text;
            for (const QRegularExpressionMatch& part : literal.globalMatch(m.captured(1)))
                text += part.captured(1);
            text.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                .replace(QStringLiteral("\\u2026"), QStringLiteral("\u2026"));
            if (!texts.contains(text))
                texts << text;
        }
    }
    return texts;
}

QStringList placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    QStringList found;
    for (const QRegularExpressionMatch& m : marker.globalMatch(text))
        found << m.captured(0);
    found.sort();
    return found;
}

} // namespace

class TestSafetyTranslations : public QObject
{
    Q_OBJECT

private slots:
    void everyTextTranslated_data();
    void everyTextTranslated();
};

void TestSafetyTranslations::everyTextTranslated_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("French") << "fr";
    QTest::newRow("German") << "de";
}

void TestSafetyTranslations::everyTextTranslated()
{
    QFETCH(QString, language);
    const QStringList texts = textsInSources();
    // A broken scan finds none.
    QVERIFY(texts.contains(QStringLiteral("Keep This Version")));
    QVERIFY(texts.contains(QStringLiteral("Decide Later")));
    QTranslator table;
    QVERIFY(table.load(QLocale(language), QStringLiteral("pelion"), QStringLiteral("_"),
                       QStringLiteral(":/translations")));
    // Texts the document machinery had before, untranslated everywhere, are not asked for here.
    const QStringList older = {QStringLiteral("The application has no document type for this file."),
                               QStringLiteral("An unexpected internal error occurred."),
                               QStringLiteral("The file is not a %1, or it is damaged.")};
    for (const QString& text : texts) {
        if (older.contains(text))
            continue;
        const QString translation = table.translate("DocumentController", text.toUtf8().constData());
        QVERIFY2(!translation.isEmpty(), qPrintable(QStringLiteral("no translation of \"%1\"").arg(text)));
        QCOMPARE(placeholders(translation), placeholders(text));
    }
}

QTEST_GUILESS_MAIN(TestSafetyTranslations)
#include "tst_SafetyTranslations.moc"
