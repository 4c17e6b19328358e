// The installed program as the desktop sees it: `cmake --install` into a private prefix puts the program,
// its desktop entry, its MIME type and its icon in place, and they name each other consistently, so that
// a double-clicked document file opens in Pelion; the desktop's own validators accept the entry and the
// software-centre description.
#include "app/BRAppController.h"
#include "app/MainInterface.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TestParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

struct DesktopEntry
{
    QMap<QString, QString> keys; // of the [Desktop Entry] group
    QString error;
};

// The [Desktop Entry] group of a desktop file (freedesktop Desktop Entry Specification, key=value lines).
DesktopEntry readDesktopEntry(const QString& path)
{
    DesktopEntry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        entry.error = file.errorString();
        return entry;
    }
    QString group;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            entry.error = QStringLiteral("not a key=value line: ") + line;
            return entry;
        }
        if (group != QLatin1String("Desktop Entry"))
            continue;
        const QString key = line.left(equals).trimmed();
        if (entry.keys.contains(key)) {
            entry.error = QStringLiteral("key given twice: ") + key;
            return entry;
        }
        entry.keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return entry;
}

// A list value ("a;b;") as its items.
QStringList listValue(const QString& value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

struct MimeType
{
    QString type;
    QStringList globs;
    QString icon;
};

QList<MimeType> readMimePackage(const QString& path, QString* error)
{
    QList<MimeType> types;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return types;
    }
    QXmlStreamReader xml(&file);
    const QString ns = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("mime-info") || xml.namespaceUri() != ns) {
        *error = QStringLiteral("the root is not a shared-mime-info <mime-info>");
        return types;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("mime-type")) {
            xml.skipCurrentElement();
            continue;
        }
        MimeType type;
        type.type = xml.attributes().value(QLatin1String("type")).toString();
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("glob"))
                type.globs << xml.attributes().value(QLatin1String("pattern")).toString();
            else if (xml.name() == QLatin1String("icon"))
                type.icon = xml.attributes().value(QLatin1String("name")).toString();
            xml.skipCurrentElement();
        }
        types << type;
    }
    if (xml.hasError())
        *error = xml.errorString();
    return types;
}

QStringList filesIn(const QString& folder, const QStringList& patterns)
{
    QStringList paths;
    for (const QFileInfo& info : QDir(folder).entryInfoList(patterns, QDir::Files))
        paths << info.absoluteFilePath();
    return paths;
}

} // namespace

class TestDesktopIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsProgramEntryTypeAndIcon();
    void entryOpensTheDocumentType();
    void mimeDatabaseMapsTheExtension();
    void validatorsAcceptTheMetadata_data();
    void validatorsAcceptTheMetadata();

private:
    QTemporaryDir m_prefix;
    QString m_desktopFile;
    DesktopEntry m_entry;
    QList<MimeType> m_types;
    QString m_extension;
};

void TestDesktopIntegration::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(PELION_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(PELION_BUILD_DIR), QStringLiteral("--prefix"),
                   m_prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());

    // The extension that the program registers for its documents, as a fresh launch would see it.
    BRAppController controller;
    controller.awakeFromNib();
    m_extension = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("DataFile Extension"));
    QVERIFY(!m_extension.isEmpty());

    // The entry carries the name the program gives itself, so the desktop ties its windows to it.
    const QString desktopName = pelionApplicationDescription().desktopFileName;
    m_desktopFile = m_prefix.filePath(QStringLiteral("share/applications/%1.desktop").arg(desktopName));
    QVERIFY2(QFile::exists(m_desktopFile), qPrintable(m_desktopFile));
    m_entry = readDesktopEntry(m_desktopFile);
    QVERIFY2(m_entry.error.isEmpty(), qPrintable(m_entry.error));

    const QStringList packages =
        filesIn(m_prefix.filePath(QStringLiteral("share/mime/packages")), {QStringLiteral("*.xml")});
    QVERIFY(!packages.isEmpty());
    for (const QString& package : packages) {
        QString error;
        m_types += readMimePackage(package, &error);
        QVERIFY2(error.isEmpty(), qPrintable(package + QStringLiteral(": ") + error));
    }
    QVERIFY(!m_types.isEmpty());
}

void TestDesktopIntegration::installsProgramEntryTypeAndIcon()
{
    const QFileInfo program(m_prefix.filePath(QStringLiteral("bin/pelion")));
    QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));

    QCOMPARE(m_entry.keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QVERIFY(!m_entry.keys.value(QStringLiteral("Name")).isEmpty());

    // The entry's icon and the type's icon are installed in the hicolor theme.
    QStringList icons{m_entry.keys.value(QStringLiteral("Icon"))};
    for (const MimeType& type : std::as_const(m_types))
        if (!type.icon.isEmpty())
            icons << type.icon;
    for (const QString& icon : std::as_const(icons)) {
        QVERIFY(!icon.isEmpty());
        QVERIFY2(!icon.contains(QLatin1Char('/')), qPrintable(icon)); // a theme name, not a path
        QStringList found;
        const QDir theme(m_prefix.filePath(QStringLiteral("share/icons/hicolor")));
        for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            found += filesIn(theme.filePath(size + QStringLiteral("/apps")),
                             {icon + QStringLiteral(".svg"), icon + QStringLiteral(".png")});
        QVERIFY2(!found.isEmpty(), qPrintable(QStringLiteral("icon not installed: ") + icon));
    }
}

void TestDesktopIntegration::entryOpensTheDocumentType()
{
    // Exec runs the installed program with the chosen files (%F: several files, as paths).
    const QStringList exec =
        m_entry.keys.value(QStringLiteral("Exec")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY(!exec.isEmpty());
    QCOMPARE(QFileInfo(exec.first()).fileName(), QStringLiteral("pelion"));
    QVERIFY(exec.contains(QStringLiteral("%F")));
    QCOMPARE(exec.filter(QStringLiteral("%")).size(), 1);

    // Every type the entry claims is installed, and the document files' extension is one of its globs.
    const QStringList claimed = listValue(m_entry.keys.value(QStringLiteral("MimeType")));
    QVERIFY(!claimed.isEmpty());
    const QString glob = QStringLiteral("*.") + m_extension;
    bool documentTypeClaimed = false;
    for (const QString& name : claimed) {
        const auto it = std::find_if(m_types.cbegin(), m_types.cend(),
                                     [&](const MimeType& type) { return type.type == name; });
        QVERIFY2(it != m_types.cend(), qPrintable(QStringLiteral("type not installed: ") + name));
        documentTypeClaimed = documentTypeClaimed || it->globs.contains(glob);
    }
    QVERIFY2(documentTypeClaimed, qPrintable(QStringLiteral("no claimed type has the glob ") + glob));
}

void TestDesktopIntegration::mimeDatabaseMapsTheExtension()
{
    PELION_TEST_PART();
    const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (updater.isEmpty())
        QSKIP("update-mime-database (shared-mime-info) is not installed");
    // The MIME database built from the installed package maps the extension to the entry's type.
    const QString mime = m_prefix.filePath(QStringLiteral("share/mime"));
    QProcess update;
    update.setProcessChannelMode(QProcess::MergedChannels);
    update.start(updater, {mime});
    QVERIFY(update.waitForFinished(60000));
    QVERIFY2(update.exitCode() == 0, update.readAll().constData());

    QFile globs(mime + QStringLiteral("/globs2"));
    QVERIFY(globs.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList mapped; // the types of the glob, "weight:type:glob" lines
    for (const QByteArray& line : globs.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() >= 3 && QString::fromUtf8(fields.at(2)) == QStringLiteral("*.") + m_extension)
            mapped << QString::fromUtf8(fields.at(1));
    }
    QCOMPARE(mapped.size(), 1);
    QVERIFY(listValue(m_entry.keys.value(QStringLiteral("MimeType"))).contains(mapped.first()));
}

void TestDesktopIntegration::validatorsAcceptTheMetadata_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("file");
    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList{}
                                   << "share/applications/org.pelion.Pelion.desktop";
    // Offline: the screenshot's address is checked for its form, not fetched.
    QTest::newRow("software-centre description")
        << "appstreamcli" << QStringList{"validate", "--no-net", "--explain"}
        << "share/metainfo/org.pelion.Pelion.metainfo.xml";
}

void TestDesktopIntegration::validatorsAcceptTheMetadata()
{
    QFETCH(QString, validator);
    QFETCH(QStringList, options);
    QFETCH(QString, file);
    const QString program = QStandardPaths::findExecutable(validator);
    if (program.isEmpty())
        QSKIP(qPrintable(validator + QStringLiteral(" is not installed (tools/setup.sh installs it)")));
    const QString path = m_prefix.filePath(file);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(program, options << path);
    QVERIFY(validate.waitForFinished(60000));
    const QByteArray output = validate.readAll();
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0, output.constData());
    // Errors and warnings fail the validators; hints about the entry would still be worth fixing.
    QVERIFY2(!output.contains("error:") && !output.contains("warning:"), output.constData());
}

QTEST_MAIN(TestDesktopIntegration)
#include "tst_DesktopIntegration.moc"
