#include "tests/support/FullFileSystem.h"
#include "tests/support/TestParts.h"

#include <QtTest>

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run pelionDoc(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(PELION_DOC_PROGRAM), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QString fixture(const QString& name)
{
    return QFINDTESTDATA(QStringLiteral("../data/") + name);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The JSON of patient-v2, exactly as the json command writes it.
const char kVectorJson[] = R"({
  "referenceString": "AB123",
  "birthDate": "2001-03-15T00:00:00Z",
  "examinations": [
    {
      "note": "first",
      "examDate": "2003-01-10T00:00:00Z",
      "airTrapping": 1,
      "linearMarkings": 2,
      "nodularCystic": 3,
      "largeLesions": 0,
      "generalSeverity": 2
    },
    {
      "note": "",
      "examDate": null,
      "airTrapping": 0,
      "linearMarkings": 0,
      "nodularCystic": 0,
      "largeLesions": 0,
      "generalSeverity": -3
    }
  ]
}
)";

} // namespace

// The pelion-doc program: each command on the vectors, JSON in both directions, and every kind of bad
// input reported on stderr with the file's name, without output or a half-written file.
class tst_PelionDoc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showPrintsThePatient();
    void jsonWritesKeysInOrder_data();
    void jsonWritesKeysInOrder();
    void fromJsonWritesTheVectorBytes_data();
    void fromJsonWritesTheVectorBytes();
    void jsonRoundTripsExtremesAndUnicode();
    void nilRootDocument();
    void showEscapesControlCharacters();
    void streamMatchesTheVectorTrees_data();
    void streamMatchesTheVectorTrees();
    void streamWalksFoundationFiles_data();
    void streamWalksFoundationFiles();
    void streamOutputIsValidJsonForAnyBytes();
    void badDocumentIsReported_data();
    void badDocumentIsReported();
    void fromJsonRefusesBadInput_data();
    void fromJsonRefusesBadInput();
    void usageErrors_data();
    void usageErrors();
    void fromJsonOntoAFullDiskKeepsTheOldFile();
    void hugeValuesAreQuotedInShort_data();
    void hugeValuesAreQuotedInShort();

private:
    QTemporaryDir m_dir;
};

void tst_PelionDoc::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::exists(QStringLiteral(PELION_DOC_PROGRAM)));
}

void tst_PelionDoc::showPrintsThePatient()
{
    const Run r = pelionDoc({QStringLiteral("show"), fixture("patient-v2-be.typedstream")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.err.isEmpty());
    for (const char* expected : {"\"AB123\"", "2001-03-15T00:00:00Z", "Examinations:     2", "\"first\"",
                                 "general severity 2; total score 17", "Exam date:    (absent)",
                                 "general severity -3; total score 28"})
        QVERIFY2(r.out.contains(expected), expected);
}

void tst_PelionDoc::jsonWritesKeysInOrder_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("v2") << "patient-v2.typedstream";
    QTest::newRow("v1") << "patient-v1.typedstream";
    QTest::newRow("big-endian") << "patient-v2-be.typedstream";
}

void tst_PelionDoc::jsonWritesKeysInOrder()
{
    QFETCH(QString, file);
    const Run r = pelionDoc({QStringLiteral("json"), fixture(file)});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray(kVectorJson));
}

void tst_PelionDoc::fromJsonWritesTheVectorBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("written"); // what from-json writes for its JSON
    QTest::newRow("v2") << "patient-v2.typedstream"
                        << "patient-v2.typedstream";
    QTest::newRow("v1 is written as v2") << "patient-v1.typedstream"
                                         << "patient-v2.typedstream";
    QTest::newRow("big-endian is written little-endian") << "patient-v2-be.typedstream"
                                                         << "patient-v2.typedstream";
}

void tst_PelionDoc::fromJsonWritesTheVectorBytes()
{
    QFETCH(QString, file);
    QFETCH(QString, written);
    const QString json = m_dir.filePath(QStringLiteral("in.json"));
    const QString out = m_dir.filePath(QStringLiteral("out.pelion"));
    writeFile(json, pelionDoc({QStringLiteral("json"), fixture(file)}).out);
    const Run r = pelionDoc({QStringLiteral("from-json"), json, out});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(out), readFile(fixture(written)));
}

void tst_PelionDoc::jsonRoundTripsExtremesAndUnicode()
{
    const QByteArray json = R"({
  "referenceString": null,
  "birthDate": "1930-03-15T00:00:00Z",
  "examinations": [
    {
      "note": "Zoë \"quoted\" \\ tab\there\nnext 🫁 مرحبا",
      "examDate": "2023-03-08T20:26:40.523Z",
      "airTrapping": -2147483648,
      "linearMarkings": 2147483647,
      "nodularCystic": -3,
      "largeLesions": 0,
      "generalSeverity": 32768
    }
  ]
}
)";
    const QString in = m_dir.filePath(QStringLiteral("extremes.json"));
    const QString doc = m_dir.filePath(QStringLiteral("extremes.pelion"));
    writeFile(in, json);
    QCOMPARE(pelionDoc({QStringLiteral("from-json"), in, doc}).exitCode, 0);
    const Run back = pelionDoc({QStringLiteral("json"), doc});
    QCOMPARE(back.exitCode, 0);
    QCOMPARE(back.out, json);
}

void tst_PelionDoc::nilRootDocument()
{
    const QString in = m_dir.filePath(QStringLiteral("nil.json"));
    const QString doc = m_dir.filePath(QStringLiteral("nil.pelion"));
    writeFile(in, "null\n");
    QCOMPARE(pelionDoc({QStringLiteral("from-json"), in, doc}).exitCode, 0);
    QCOMPARE(readFile(doc), QByteArray("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01\x40\x85", 20));
    QCOMPARE(pelionDoc({QStringLiteral("json"), doc}).out, QByteArray("null\n"));
    QVERIFY(pelionDoc({QStringLiteral("show"), doc}).out.contains("No patient"));
}

void tst_PelionDoc::showEscapesControlCharacters()
{
    const QString in = m_dir.filePath(QStringLiteral("escape.json"));
    const QString doc = m_dir.filePath(QStringLiteral("escape.pelion"));
    writeFile(in, R"({"referenceString": "\u001b]0;owned\u0007", "birthDate": null, "examinations": []})");
    QCOMPARE(pelionDoc({QStringLiteral("from-json"), in, doc}).exitCode, 0);
    const Run r = pelionDoc({QStringLiteral("show"), doc});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!r.out.contains('\x1b'));
    QVERIFY(!r.out.contains('\x07'));
    QVERIFY(r.out.contains("\\u001b]0;owned\\u0007"));
}

void tst_PelionDoc::streamMatchesTheVectorTrees_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"patient-v2", "patient-v1", "patient-v2-be", "patient-v2-shared", "patient-v0-empty"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_PelionDoc::streamMatchesTheVectorTrees()
{
    // The .json beside each vector is the tree an independent decoder printed for it.
    QFETCH(QString, name);
    const Run r = pelionDoc({QStringLiteral("stream"), fixture(name + ".typedstream")});
    QCOMPARE(r.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument actual = QJsonDocument::fromJson(r.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonDocument expected = QJsonDocument::fromJson(readFile(fixture(name + ".json")));
    QVERIFY(expected.isObject());
    QCOMPARE(actual, expected);
}

void tst_PelionDoc::streamWalksFoundationFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("contains");
    QTest::newRow("colour list") << "real-Emacs.clr"
                                 << "\"class\": \"NSColor\"";
    QTest::newRow("Grapher document") << "real-Empty2D-macOS-13.gcx"
                                      << "\"types\": \"{CGSize=dd}\"";
    QTest::newRow("64-bit number") << "real-NumberInt64.typedstream"
                                   << "-9000000000";
    QTest::newRow("fractional date") << "real-NSDateFractional.typedstream"
                                     << "\"2023-03-08T20:26:40.523Z\"";
}

void tst_PelionDoc::streamWalksFoundationFiles()
{
    PELION_TEST_PART();
    QFETCH(QString, file);
    QFETCH(QString, contains);
    const QString path = QStringLiteral(PELION_SHARED_DIR "/testdata/typedstream/") + file;
    if (!QFile::exists(path))
        QSKIP("the Foundation samples are not beside the project");
    const Run r = pelionDoc({QStringLiteral("stream"), path});
    QCOMPARE(r.exitCode, 0);
    QJsonParseError error;
    QJsonDocument::fromJson(r.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(r.out.contains(contains.toUtf8()));
}

void tst_PelionDoc::streamOutputIsValidJsonForAnyBytes()
{
    // A class name, a type string and a text that are not UTF-8, and control characters in a text: the
    // tree is still valid JSON, with U+FFFD in the name and the other bytes given as hex.
    const QByteArray data = QByteArray::fromHex("040b73747265616d747970656481e803" // header
                                                "840140"
                                                "8484"
                                                "8403ff4142"
                                                "0085" // "@", object of class "\xffAB"
                                                "84057bff3d2b7d"
                                                "02c328"
                                                "86" // type "{\xff=+}", text c3 28
                                                "84012b"
                                                "021b07"); // type "+", text ESC BEL
    const QString path = m_dir.filePath(QStringLiteral("odd.typedstream"));
    writeFile(path, data);
    const Run r = pelionDoc({QStringLiteral("stream"), path});
    QCOMPARE(r.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument tree = QJsonDocument::fromJson(r.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray groups = tree.object().value(QLatin1String("values")).toArray();
    const QJsonObject object =
        groups.at(0).toObject().value(QLatin1String("values")).toArray().at(0).toObject();
    QCOMPARE(object.value(QLatin1String("class")).toString(), QStringLiteral("\uFFFDAB"));
    const QJsonObject inner = object.value(QLatin1String("contents")).toArray().at(0).toObject();
    QCOMPARE(inner.value(QLatin1String("types")).toObject().value(QLatin1String("bytes")).toString(),
             QStringLiteral("7bff3d2b7d"));
    const QJsonArray structure = inner.value(QLatin1String("values")).toArray().at(0).toArray();
    QCOMPARE(structure.at(0).toObject().value(QLatin1String("bytes")).toString(), QStringLiteral("c328"));
    QCOMPARE(groups.at(1).toObject().value(QLatin1String("values")).toArray().at(0).toString(),
             QStringLiteral("\x1b\x07"));
    QVERIFY(!r.out.contains('\x1b'));
}

void tst_PelionDoc::badDocumentIsReported_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
    QTest::addColumn<QString>("problem");
    const QByteArray v2 = readFile(fixture("patient-v2.typedstream"));
    for (const char* command : {"show", "json", "stream"}) {
        const QString c = QString::fromLatin1(command);
        QTest::newRow(qPrintable(c + " missing file")) << c << QByteArray() << "cannot open";
        QTest::newRow(qPrintable(c + " cut short")) << c << v2.left(150) << "ends";
        QTest::newRow(qPrintable(c + " text file")) << c << QByteArray("hello\n") << "not a typedstream";
    }
    // An NSString "x" as the root object.
    QTest::newRow("json of a text root") << "json"
                                         << QByteArray::fromHex("040b73747265616d747970656481e803"
                                                                "840140"
                                                                "848484084e53537472696e6701"
                                                                "8484084e534f626a65637400"
                                                                "85"
                                                                "84012b"
                                                                "0178"
                                                                "86")
                                         << "not a PatientRecord";
}

void tst_PelionDoc::badDocumentIsReported()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    const QString path =
        m_dir.filePath(QStringLiteral("bad-") + QString::number(qHash(QTest::currentDataTag())));
    QFile::remove(path);
    if (!content.isEmpty())
        writeFile(path, content);
    const Run r = pelionDoc({command, path});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith(QStringLiteral("pelion-doc: ") + path + QStringLiteral(": ")), qPrintable(err));
    QVERIFY2(err.contains(problem), qPrintable(err));
}

void tst_PelionDoc::fromJsonRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("problem");
    const QByteArray good = kVectorJson;
    QTest::newRow("not JSON") << QByteArray("{\"referenceString\": ") << "not valid JSON";
    QTest::newRow("a list") << QByteArray("[]") << "expected a JSON object";
    QTest::newRow("unknown key") << QByteArray(good).replace("\"birthDate\"", "\"birthday\"")
                                 << "unknown key \"birthday\"";
    QTest::newRow("huge unknown key")
        << QByteArray(good).replace("\"birthDate\"", "\"\\u001b" + QByteArray(100000, 'k') + "\"")
        << "unknown key \"\\u001b" + QString(63, QLatin1Char('k')) + "…\"";
    QTest::newRow("missing key") << QByteArray(R"({"referenceString": null, "examinations": []})")
                                 << "missing key \"birthDate\"";
    QTest::newRow("unknown record key")
        << QByteArray(good).replace("\"largeLesions\": 0,\n      \"generalSeverity\": 2",
                                    "\"largeLesions\": 0, \"generalSeverity\": 2, \"x\": 1")
        << "examinations[0]: unknown key \"x\"";
    QTest::newRow("text for a number")
        << QByteArray(good).replace("\"airTrapping\": 1", "\"airTrapping\": \"1\"")
        << "examinations[0].airTrapping: expected a whole number";
    QTest::newRow("fraction") << QByteArray(good).replace("\"airTrapping\": 1", "\"airTrapping\": 1.5")
                              << "expected a whole number";
    QTest::newRow("above 32 bits") << QByteArray(good).replace("\"airTrapping\": 1",
                                                               "\"airTrapping\": 2147483648")
                                   << "outside the signed 32-bit range";
    QTest::newRow("below 32 bits") << QByteArray(good).replace("\"generalSeverity\": -3",
                                                               "\"generalSeverity\": -2147483649")
                                   << "examinations[1].generalSeverity: -2147483649 is outside";
    QTest::newRow("date without time") << QByteArray(good).replace("2001-03-15T00:00:00Z", "2001-03-15")
                                       << "birthDate: expected an ISO 8601";
    QTest::newRow("impossible date") << QByteArray(good).replace("2003-01-10", "2003-02-30")
                                     << "examinations[0].examDate: expected an ISO 8601";
    QTest::newRow("number for a text")
        << QByteArray(good).replace("\"first\"", "7") << "examinations[0].note: expected a text";
    QTest::newRow("object for the list")
        << QByteArray(R"({"referenceString": null, "birthDate": null, "examinations": {}})")
        << "examinations: expected a list";
    QTest::newRow("record not an object")
        << QByteArray(R"({"referenceString": null, "birthDate": null, "examinations": [1]})")
        << "examinations[0]: expected an object";
}

void tst_PelionDoc::fromJsonRefusesBadInput()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, problem);
    const QString in = m_dir.filePath(QStringLiteral("bad.json"));
    const QString out = m_dir.filePath(QStringLiteral("kept.pelion"));
    writeFile(in, json);
    writeFile(out, "previous document");
    const Run r = pelionDoc({QStringLiteral("from-json"), in, out});
    QCOMPARE(r.exitCode, 1);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith(QStringLiteral("pelion-doc: ") + in + QStringLiteral(": ")), qPrintable(err));
    QVERIFY2(err.contains(problem), qPrintable(err));
    QCOMPARE(readFile(out), QByteArray("previous document"));
    QCOMPARE(
        QDir(m_dir.path()).entryList({QStringLiteral("kept.pelion*")}, QDir::Files | QDir::Hidden).size(), 1);
}

void tst_PelionDoc::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("nothing") << QStringList() << 2;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("print"), QStringLiteral("x")} << 2;
    QTest::newRow("missing file") << QStringList{QStringLiteral("show")} << 2;
    QTest::newRow("extra argument") << QStringList{QStringLiteral("json"), QStringLiteral("a"),
                                                   QStringLiteral("b")}
                                    << 2;
    QTest::newRow("from-json without output")
        << QStringList{QStringLiteral("from-json"), QStringLiteral("a")} << 2;
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0;
}

void tst_PelionDoc::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run r = pelionDoc(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY((exitCode == 0 ? r.out : r.err).contains("usage: pelion-doc"));
}

void tst_PelionDoc::fromJsonOntoAFullDiskKeepsTheOldFile()
{
    FullFileSystem disk(256 * 1024);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    const QString in = m_dir.filePath(QStringLiteral("full.json"));
    const QString out = disk.filePath(QStringLiteral("doc.pelion"));
    writeFile(in, kVectorJson);
    const QByteArray old = readFile(fixture("patient-v1.typedstream"));
    writeFile(out, old);
    QVERIFY(disk.fill());

    const Run r = pelionDoc({QStringLiteral("from-json"), in, out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("pelion-doc: %1: cannot write: No space left on device\n").arg(out));
    QCOMPARE(readFile(out), old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("doc.pelion"), QStringLiteral("filler")}));
}

void tst_PelionDoc::hugeValuesAreQuotedInShort_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("quoted");
    const QString cut = QString(64, QLatin1Char('i')) + QStringLiteral("…'");
    for (const char* command : {"show", "json", "csv", "stream"}) {
        // The stream walk reads the values and meets the next problem further on, without a quote.
        const bool walk = QByteArrayView(command) == "stream";
        QTest::newRow(qPrintable(QStringLiteral("%1, valid codes").arg(command)))
            << QString::fromLatin1(command) << QByteArray(100000, 'i') << (walk ? QString() : cut);
        QTest::newRow(qPrintable(QStringLiteral("%1, unknown code at the end").arg(command)))
            << QString::fromLatin1(command) << QByteArray(100000, 'i') + "\xff" << cut;
    }
    QTest::newRow("control characters")
        << "show" << QByteArray("\x1b]0;x\x07") + QByteArray(100, 'i') << QStringLiteral("'\\x1b]0;x\\x07i");
}

void tst_PelionDoc::hugeValuesAreQuotedInShort()
{
    // A 400 KB file whose only type string is 100,000 characters long.
    QFETCH(QString, command);
    QFETCH(QByteArray, type);
    QFETCH(QString, quoted);
    QByteArray data("\x04\x0bstreamtyped\x81\xe8\x03\x84\x82", 18);
    for (int shift = 0; shift < 32; shift += 8)
        data += char((type.size() >> shift) & 0xff);
    data += type + QByteArray(300000, '\x01');
    const QString path = m_dir.filePath(QStringLiteral("huge.pelion"));
    writeFile(path, data);
    const Run r = pelionDoc({command, path});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.size() < path.size() + 300, r.err.left(400).constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(quoted), r.err.constData());
    QVERIFY(!r.err.contains('\x1b'));
}

QTEST_GUILESS_MAIN(tst_PelionDoc)
#include "tst_PelionDoc.moc"
