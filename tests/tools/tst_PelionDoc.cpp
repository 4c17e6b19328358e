/*
 * Drives the pelion-doc program from outside and judges it by exit code, stdout, stderr and the
 * files it leaves. Inputs come from sample documents in ../data, from bytes put together by hand,
 * and from a seeded generator near the end whose documents must come through json and from-json
 * unchanged. kVectorJson links many of the tests: it is the expected output for several samples
 * and, with one detail replaced, the source of most bad inputs. The tests share one temporary
 * directory and reuse file names, so a test writes its input there before it starts the program.
 * Exit code 0 stands for success, 1 for a refused file and 2 for a wrong command line.
 */
#include "platform/core/Date.h"
#include "tests/support/FullFileSystem.h"
#include "tests/support/TestParts.h"

#include <QtTest>
#include <random>
#include <string>

namespace {

// What one run of the program left behind. It stays an aggregate, because pelionDoc fills it with
// a braced list in the order of the fields.
struct Run
{
    // Stays -1 when the program did not start, crashed or ran out of time. The tests compare with
    // 0, 1 or 2, so such a run fails them without a check of its own.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the program, waits for its end and collects both output channels. A failed run gives a
// default Run, so its output is dropped and only the -1 tells of it.
Run pelionDoc(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(PELION_DOC_PROGRAM), arguments);
    // waitForFinished is also false when the program could not be started. While it waits,
    // QProcess reads both pipes into its buffers, so a long output does not block the child. After
    // a timeout the QProcess destructor kills the child on return.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Full path of a sample document. QFINDTESTDATA is a macro that uses the place of this source file
// for its search, so the ../data/ part is relative to this directory. A name it can't find gives
// an empty path.
QString fixture(const QString& name)
{
    return QFINDTESTDATA(QStringLiteral("../data/") + name);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that can't be opened looks the same as an empty one, so callers compare the result
    // with known content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's whole content, since WriteOnly truncates. The file is closed, and so
// flushed, when f goes out of scope, which has to happen before the program under test reads it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // QVERIFY returns from this helper only: the test is marked as failed, but the calling
    // function runs on.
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
    // Qt Test calls initTestCase first and then the slots in the order declared here. It finds the
    // rows of a test by name, with _data added, so the two functions of a pair must be renamed
    // together.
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
    void jsonRoundTripIsLosslessForGeneratedDocuments();
    void everyCommandTakesTheWholeDateRange();
    void datesBeyondTheRangeAreRefused_data();
    void datesBeyondTheRangeAreRefused();

private:
    // One directory for all tests and rows, removed with its content when the test object is
    // destroyed. Files of earlier tests stay in it, so a test that counts files or needs one to be
    // absent must look at its own names only.
    QTemporaryDir m_dir;
};

// A failure here makes Qt Test skip all the other functions, which gives one clear message instead
// of a failure in each test when the program was not built.
void tst_PelionDoc::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::exists(QStringLiteral(PELION_DOC_PROGRAM)));
}

// Uses the big-endian sample, so a byte order mistake in reading numbers would show in the scores
// and dates.
void tst_PelionDoc::showPrintsThePatient()
{
    const Run r = pelionDoc({QStringLiteral("show"), fixture("patient-v2-be.typedstream")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.err.isEmpty());
    // Both totals fit 25 minus the sum of the five categories: 25 - (1+2+3+0+2) = 17 for the first
    // examination and 25 - (-3) = 28 for the second. The negative severity therefore raises the
    // total instead of being cut to zero. A text that is not found becomes the failure message.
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

// All rows expect the same text, so neither the version nor the byte order of a sample may show in
// its JSON.
void tst_PelionDoc::jsonWritesKeysInOrder()
{
    QFETCH(QString, file);
    const Run r = pelionDoc({QStringLiteral("json"), fixture(file)});
    QCOMPARE(r.exitCode, 0);
    // Compared as bytes and not as parsed JSON, because a parsed object would hide the order of
    // the keys, the indentation and the final line break.
    QCOMPARE(r.out, QByteArray(kVectorJson));
}

void tst_PelionDoc::fromJsonWritesTheVectorBytes_data()
{
    QTest::addColumn<QString>("file");
    // Differs from the first column where the input is v1 or big-endian: the JSON carries neither
    // fact, so from-json has one form to write for all of them.
    QTest::addColumn<QString>("written"); // what from-json writes for its JSON
    QTest::newRow("v2") << "patient-v2.typedstream"
                        << "patient-v2.typedstream";
    QTest::newRow("v1 is written as v2") << "patient-v1.typedstream"
                                         << "patient-v2.typedstream";
    QTest::newRow("big-endian is written little-endian") << "patient-v2-be.typedstream"
                                                         << "patient-v2.typedstream";
}

// Goes from sample to JSON to document and compares with the sample bytes, which also pins the
// details of the encoding that reading alone would accept in several forms.
void tst_PelionDoc::fromJsonWritesTheVectorBytes()
{
    QFETCH(QString, file);
    QFETCH(QString, written);
    const QString json = m_dir.filePath(QStringLiteral("in.json"));
    const QString out = m_dir.filePath(QStringLiteral("out.pelion"));
    // The exit code of this first run is not looked at. If it fails, the JSON file is empty and
    // from-json below ends with an error instead of 0.
    writeFile(json, pelionDoc({QStringLiteral("json"), fixture(file)}).out);
    const Run r = pelionDoc({QStringLiteral("from-json"), json, out});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(out), readFile(fixture(written)));
}

void tst_PelionDoc::jsonRoundTripsExtremesAndUnicode()
{
    // Must be laid out exactly as the json command prints it, since the output is compared with
    // this text byte for byte. It holds both ends of the signed 32-bit range, 32768 as the first
    // value too large for signed 16 bits, a date before 2001, milliseconds, a null text, and a
    // note with escapes, right-to-left letters and a character beyond the BMP.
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

// A document may hold nothing at all instead of a patient. This is valid input, so each command
// has to succeed on it, with null as its JSON form.
void tst_PelionDoc::nilRootDocument()
{
    const QString in = m_dir.filePath(QStringLiteral("nil.json"));
    const QString doc = m_dir.filePath(QStringLiteral("nil.pelion"));
    writeFile(in, "null\n");
    QCOMPARE(pelionDoc({QStringLiteral("from-json"), in, doc}).exitCode, 0);
    // The length counts 2 bytes, the 11 letters of streamtyped, 3 bytes and 4 bytes, which makes
    // 20. The whole file is compared, so nothing may follow the nil root.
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
    // A terminal acts on ESC ]0; up to BEL by changing its window title, so a text from a document
    // must not reach it raw. The third check shows that the characters were printed as escapes and
    // not just dropped.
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
    // Both sides are parsed before the comparison, so white space and the order of keys don't
    // count here, unlike in the json tests.
    const QJsonDocument actual = QJsonDocument::fromJson(r.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonDocument expected = QJsonDocument::fromJson(readFile(fixture(name + ".json")));
    // A missing or broken .json file would give a null document. This check reports that by itself
    // instead of as a difference between two trees.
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
    // Has to come before the check for the sample files, so that the main test leaves all rows to
    // the separate run, whether the samples are there or not.
    PELION_TEST_PART();
    QFETCH(QString, file);
    QFETCH(QString, contains);
    const QString path = QStringLiteral(PELION_SHARED_DIR "/testdata/typedstream/") + file;
    if (!QFile::exists(path))
        QSKIP("the Foundation samples are not beside the project");
    const Run r = pelionDoc({QStringLiteral("stream"), path});
    QCOMPARE(r.exitCode, 0);
    QJsonParseError error;
    // Only the parse error matters here: the whole output must be JSON, while the content is
    // checked with a single typical piece of text from each file.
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
    // The bytes above hold two groups: an object with one inner group, and then a plain text. The
    // lookups below follow that nesting.
    const QString path = m_dir.filePath(QStringLiteral("odd.typedstream"));
    writeFile(path, data);
    const Run r = pelionDoc({QStringLiteral("stream"), path});
    QCOMPARE(r.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument tree = QJsonDocument::fromJson(r.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The path is values[0].values[0] for the object, then contents[0] for its inner group.
    // QJsonArray::at and QJsonObject::value give an undefined value for a missing place, so a tree
    // of another shape ends in a failed comparison with an empty string and not in a crash.
    const QJsonArray groups = tree.object().value(QLatin1String("values")).toArray();
    const QJsonObject object =
        groups.at(0).toObject().value(QLatin1String("values")).toArray().at(0).toObject();
    QCOMPARE(object.value(QLatin1String("class")).toString(), QStringLiteral("\uFFFDAB"));
    const QJsonObject inner = object.value(QLatin1String("contents")).toArray().at(0).toObject();
    // A type string that is not UTF-8 appears as an object with its bytes in hex, where a readable
    // one would be a plain string.
    QCOMPARE(inner.value(QLatin1String("types")).toObject().value(QLatin1String("bytes")).toString(),
             QStringLiteral("7bff3d2b7d"));
    const QJsonArray structure = inner.value(QLatin1String("values")).toArray().at(0).toArray();
    // c3 opens a two-byte UTF-8 sequence and 28 is no continuation byte, so this text can't be
    // shown as a string.
    QCOMPARE(structure.at(0).toObject().value(QLatin1String("bytes")).toString(), QStringLiteral("c328"));
    // After parsing, the control characters are back as they were. The last check looks at the raw
    // output, where ESC must appear only as an escape.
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
        // Cuts the sample in the middle, so the start of the file is valid and the problem is met
        // only while the content is being read.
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
    // The directory is shared, and a file left under this name would give the row for a missing
    // file something to open.
    QFile::remove(path);
    if (!content.isEmpty())
        writeFile(path, content);
    const Run r = pelionDoc({command, path});
    QCOMPARE(r.exitCode, 1);
    // The commands must find the problem before they print, so that a caller who pipes stdout
    // never gets part of a document.
    QVERIFY(r.out.isEmpty());
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith(QStringLiteral("pelion-doc: ") + path + QStringLiteral(": ")), qPrintable(err));
    QVERIFY2(err.contains(problem), qPrintable(err));
}

void tst_PelionDoc::fromJsonRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("problem");
    // Most rows change one detail of this text through replace, which works on a copy. If
    // kVectorJson changes so that the searched text is gone, the row sends valid JSON and fails
    // because the program accepts it, so the two must be kept in step.
    const QByteArray good = kVectorJson;
    QTest::newRow("not JSON") << QByteArray("{\"referenceString\": ") << "not valid JSON";
    QTest::newRow("a list") << QByteArray("[]") << "expected a JSON object";
    QTest::newRow("unknown key") << QByteArray(good).replace("\"birthDate\"", "\"birthday\"")
                                 << "unknown key \"birthday\"";
    // The quote keeps 64 characters of the key: the control character counts as one, although it
    // is printed as six, and 63 letters follow before the ellipsis.
    QTest::newRow("huge unknown key")
        << QByteArray(good).replace("\"birthDate\"", "\"\\u001b" + QByteArray(100000, 'k') + "\"")
        << "unknown key \"\\u001b" + QString(63, QLatin1Char('k')) + "…\"";
    QTest::newRow("missing key") << QByteArray(R"({"referenceString": null, "examinations": []})")
                                 << "missing key \"birthDate\"";
    // The searched text spans a line break with its indentation and ends in severity 2, which only
    // the first record has, so the error must name index 0.
    QTest::newRow("unknown record key")
        << QByteArray(good).replace("\"largeLesions\": 0,\n      \"generalSeverity\": 2",
                                    "\"largeLesions\": 0, \"generalSeverity\": 2, \"x\": 1")
        << "examinations[0]: unknown key \"x\"";
    QTest::newRow("text for a number")
        << QByteArray(good).replace("\"airTrapping\": 1", "\"airTrapping\": \"1\"")
        << "examinations[0].airTrapping: expected a whole number";
    QTest::newRow("fraction") << QByteArray(good).replace("\"airTrapping\": 1", "\"airTrapping\": 1.5")
                              << "expected a whole number";
    // 2147483648 is 2^31, one more than the largest signed 32-bit value. The row below it uses
    // -2147483649, one less than the smallest.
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
    // A JSON escape takes exactly four hex digits, so the b after ud800 is an ordinary letter and
    // the surrogate has no partner.
    QTest::newRow("lone high surrogate")
        << QByteArray(good).replace("\"first\"", "\"a\\ud800b\"") << "a lone surrogate \\ud800 in a text";
    QTest::newRow("lone low surrogate")
        << QByteArray(good).replace("\"first\"", "\"\\udc00\"") << "a lone surrogate \\udc00 in a text";
    // The escape is written in capitals here but reported in lower case, so the message is built
    // from the value and not copied from the input.
    QTest::newRow("high surrogate at the end")
        << QByteArray(good).replace("\"AB123\"", "\"AB\\uD83D\"") << "a lone surrogate \\ud83d in a text";
    // The second and third escapes form a valid pair. Only the first is alone, and the parser must
    // not join it with the high surrogate that follows.
    QTest::newRow("two high surrogates")
        << QByteArray(good).replace("\"first\"", "\"\\ud83d\\ud83d\\ude00\"") << "a lone surrogate \\ud83d";
    // ed a0 80 is what the three-byte pattern gives for U+D800. UTF-8 excludes surrogates, so this
    // is refused as an encoding error and not as a lone surrogate in the text.
    QTest::newRow("encoded surrogate")
        << QByteArray(good).replace("first", "f\xed\xa0\x80") << "not valid UTF-8 (at byte";
    QTest::newRow("not UTF-8") << QByteArray(good).replace("first", "f\xe9") << "not valid UTF-8 (at byte";
    QTest::newRow("year after the range")
        << QByteArray(good).replace("2001-03-15", "1000001-03-15") << "birthDate: expected an ISO 8601";
    // Dates are doubles counting seconds from 2001. Near year 1000000 that count is about 3.15e13,
    // where neighbouring doubles lie 1/256 s apart. The fraction .999 is nearer to 1 than to
    // 255/256 = .996, so the value becomes the first moment of year 1000001.
    QTest::newRow("rounds into the next year")
        << QByteArray(good).replace("2001-03-15T00:00:00Z", "1000000-12-31T23:59:59.999Z")
        << "birthDate: expected an ISO 8601";
    QTest::newRow("year before the range") << QByteArray(good).replace("2003-01-10", "-1000001-01-10")
                                           << "examinations[0].examDate: expected an ISO 8601";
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
    // Puts an existing document at the output path, because a refused input must also leave an
    // older file as it was.
    writeFile(out, "previous document");
    const Run r = pelionDoc({QStringLiteral("from-json"), in, out});
    QCOMPARE(r.exitCode, 1);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith(QStringLiteral("pelion-doc: ") + in + QStringLiteral(": ")), qPrintable(err));
    QVERIFY2(err.contains(problem), qPrintable(err));
    // The old content must still be there, and the count after it must find just that one file: a
    // second name starting with kept.pelion would be a temporary file left behind.
    QCOMPARE(readFile(out), QByteArray("previous document"));
    QCOMPARE(
        QDir(m_dir.path()).entryList({QStringLiteral("kept.pelion*")}, QDir::Files | QDir::Hidden).size(), 1);
}

// A wrong command line gives 2, so that scripts can tell it from a refused file, which gives 1.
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
    // Help that was asked for goes to stdout, and the same usage text after a mistake goes to
    // stderr.
    QVERIFY((exitCode == 0 ? r.out : r.err).contains("usage: pelion-doc"));
}

// Writing fails here only when the data reaches the disk, later than in the tests with bad input,
// and the old document has to survive that as well.
void tst_PelionDoc::fromJsonOntoAFullDiskKeepsTheOldFile()
{
    FullFileSystem disk(256 * 1024);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    const QString in = m_dir.filePath(QStringLiteral("full.json"));
    const QString out = disk.filePath(QStringLiteral("doc.pelion"));
    writeFile(in, kVectorJson);
    // The old file is a v1 document, while from-json writes v2. A file that was replaced after all
    // would therefore differ in its bytes.
    const QByteArray old = readFile(fixture("patient-v1.typedstream"));
    writeFile(out, old);
    // The disk is filled only after the old document is in place, since there would be no room for
    // it afterwards.
    QVERIFY(disk.fill());

    const Run r = pelionDoc({QStringLiteral("from-json"), in, out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("pelion-doc: %1: cannot write: No space left on device\n").arg(out));
    QCOMPARE(readFile(out), old);
    // The whole directory is listed, hidden files included, so a partly written temporary file
    // under any name would show. entryList sorts by name, which gives the order used here.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("doc.pelion"), QStringLiteral("filler")}));
}

void tst_PelionDoc::hugeValuesAreQuotedInShort_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("quoted");
    // A long quote ends after 64 characters with an ellipsis and the closing quotation mark.
    const QString cut = QString(64, QLatin1Char('i')) + QStringLiteral("…'");
    for (const char* command : {"show", "json", "csv", "stream"}) {
        // The stream walk reads the values and meets the next problem further on, without a quote.
        const bool walk = QByteArrayView(command) == "stream";
        // For the stream command the expected quote is empty and found in any message, so that row
        // checks the exit code, the length of the message and the absence of ESC.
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
    // 18 is the length of the literal: 2 + 11 + 3 + 2 bytes. The length of the type string follows
    // it as a number of its own.
    QByteArray data("\x04\x0bstreamtyped\x81\xe8\x03\x84\x82", 18);
    // Appends the length as four bytes, lowest first: 100000 is 0x186a0 and becomes a0 86 01 00.
    for (int shift = 0; shift < 32; shift += 8)
        data += char((type.size() >> shift) & 0xff);
    // Enough bytes follow to give each of the 100,000 type codes a value, so the file does not end
    // before the values are read.
    data += type + QByteArray(300000, '\x01');
    const QString path = m_dir.filePath(QStringLiteral("huge.pelion"));
    writeFile(path, data);
    const Run r = pelionDoc({command, path});
    QCOMPARE(r.exitCode, 1);
    // The path is part of the message and its length depends on the machine, so it is added to the
    // limit. A message quoting the whole type string would be far above it.
    QVERIFY2(r.err.size() < path.size() + 300, r.err.left(400).constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(quoted), r.err.constData());
    QVERIFY(!r.err.contains('\x1b'));
}

namespace {

// UTF-8 by hand: Qt's UCS-4 conversions take a leading U+FEFF for a byte order mark and drop it.
QByteArray utf8Of(const std::u32string& text)
{
    QByteArray out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xf0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3f));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// JSON text for a generated text: each character raw or as an escape, as a person or another program may
// write it.
QByteArray jsonText(const std::u32string& text, std::mt19937_64& random)
{
    QByteArray out = "\"";
    for (const char32_t c : text) {
        // Controls, the quotation mark and the backslash must be escaped in JSON. Of the other
        // characters about a third are escaped by chance, so the reader meets both forms of the
        // same character.
        const bool escape = c < 0x20 || c == '"' || c == '\\' || random() % 3 == 0;
        if (!escape) {
            out += utf8Of(std::u32string(1, c));
        } else if (c < 0x10000) {
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')).toLatin1();
        } else {
            // A character beyond the BMP needs two escapes: U+1F601 less 0x10000 is 0xf601, the
            // upper ten bits give d83d and the lower ten give de01.
            const char32_t v = c - 0x10000;
            out += QStringLiteral("\\u%1\\u%2")
                       .arg(uint(0xd800 + (v >> 10)), 4, 16, QLatin1Char('0'))
                       .arg(uint(0xdc00 + (v & 0x3ff)), 4, 16, QLatin1Char('0'))
                       .toLatin1();
        }
    }
    return out + "\"";
}

// A text a document can hold: any characters, with those that parsers and writers like to change
// (a leading U+FEFF, NUL and other controls, U+2028, noncharacters, characters beyond the BMP) often.
std::u32string generatedText(std::mt19937_64& random)
{
    static const char32_t special[] = {0xfeff,   0x0000, 0x0001, 0x001f, 0x007f, 0x0085, 0x00a0,
                                       0x2028,   0x2029, 0xfffe, 0xffff, 0xfffd, 0x0301, 0x1f601,
                                       0x10ffff, 0xe000, '"',    '\\',   '/'};
    std::u32string text;
    // One text in three starts with U+FEFF, besides those the table brings in, because the first
    // position is where it is taken for a byte order mark.
    if (random() % 3 == 0)
        text += char32_t(0xfeff);
    // Up to 11 more characters. With 0 and no U+FEFF the text is empty, which is a case of its
    // own, different from null.
    const int length = int(random() % 12);
    for (int i = 0; i < length; ++i) {
        switch (random() % 4) {
        case 0:
            text += special[random() % std::size(special)];
            break;
        case 1:
            // Gives 0x20 to 0x7e, the printable ASCII characters.
            text += char32_t(0x20 + random() % 0x5f);
            break;
        case 2: {
            // Gives 0 to 0xfffd. A surrogate is moved down by 0x800, for example d83d to d03d,
            // since it is not a character and from-json would refuse it.
            char32_t c = char32_t(random() % 0xfffe);
            if (c >= 0xd800 && c <= 0xdfff)
                c -= 0x800;
            text += c;
            break;
        }
        default:
            // Gives 0x10000 to 0x10ffff, everything beyond the BMP up to the last code point.
            text += char32_t(0x10000 + random() % 0x100000);
        }
    }
    return text;
}

// A date as generated documents hold them: whole seconds, milliseconds, any double of the range, or very
// close to 2001 where a double is finer than a nanosecond.
QByteArray generatedDate(std::mt19937_64& random)
{
    double seconds = 0;
    switch (random() % 5) {
    case 0:
        return "null";
    case 1:
        // Whole seconds up to about 95 years on either side of 2001. The next case covers the same
        // span in milliseconds.
        seconds = double(std::int64_t(random() % 6000000000ULL) - 3000000000LL);
        break;
    case 2:
        seconds = double(std::int64_t(random() % 6000000000000ULL) - 3000000000000LL) / 1000.0;
        break;
    case 3:
        // 3.1e13 seconds are about 982,000 years, so the dates come near the limits of year
        // -1000000 and 1000000 without crossing them.
        seconds = std::uniform_real_distribution<double>(-3.1e13, 3.1e13)(random);
        break;
    default:
        seconds = std::uniform_real_distribution<double>(-1e-3, 1e-3)(random);
    }
    // Printed with the project's own Date, so the JSON holds as many decimals as Date writes for
    // this double.
    return '"' + Date(seconds).toIsoString().toLatin1() + '"';
}

// Builds the JSON of one valid document with up to three examinations and adds each text used to
// texts, so that the caller can look for it in the written file.
QByteArray generatedDocument(std::mt19937_64& random, QList<std::u32string>* texts)
{
    auto text = [&]() -> QByteArray {
        // A null text is not added to the list, since it leaves no characters to look for.
        if (random() % 6 == 0)
            return "null";
        texts->append(generatedText(random));
        return jsonText(texts->last(), random);
    };
    auto category = [&]() -> QByteArray {
        static const qint64 extremes[] = {-2147483648LL, 2147483647LL, 0, -3, 32768};
        // Half of the numbers are edge values, the others any 32-bit pattern read as signed, so
        // all of them are within the range from-json accepts.
        return QByteArray::number(random() % 2 ? extremes[random() % 5]
                                               : qint64(std::int32_t(std::uint32_t(random()))));
    };
    QByteArray json = "{\"referenceString\": " + text() + ", \"birthDate\": " + generatedDate(random) +
                      ", \"examinations\": [";
    const int count = int(random() % 4);
    for (int i = 0; i < count; ++i) {
        json +=
            QByteArray(i ? "," : "") + "{\"note\": " + text() + ", \"examDate\": " + generatedDate(random);
        for (const char* key :
             {"airTrapping", "linearMarkings", "nodularCystic", "largeLesions", "generalSeverity"})
            json += QByteArray(", \"") + key + "\": " + category();
        json += "}";
    }
    return json + "]}";
}

} // namespace

void tst_PelionDoc::jsonRoundTripIsLosslessForGeneratedDocuments()
{
    // json then from-json gives back the very bytes of the document, for documents holding any texts and
    // dates; the texts are in the file exactly as generated (UTF-8).
    std::mt19937_64 random(20261218);
    const QString in = m_dir.filePath(QStringLiteral("generated.json"));
    const QString first = m_dir.filePath(QStringLiteral("generated.pelion"));
    const QString back = m_dir.filePath(QStringLiteral("generated-back.json"));
    const QString second = m_dir.filePath(QStringLiteral("generated-again.pelion"));
    for (int round = 0; round < 60; ++round) {
        QList<std::u32string> texts;
        const QByteArray json = generatedDocument(random, &texts);
        writeFile(in, json);
        const Run made = pelionDoc({QStringLiteral("from-json"), in, first});
        QVERIFY2(made.exitCode == 0, (made.err + json).constData());
        const QByteArray document = readFile(first);
        // Comparing two documents can't show a loss that happens in the first from-json, such as a
        // dropped U+FEFF, because both would then lack it. The texts are therefore looked for in
        // the first document as well.
        for (const std::u32string& text : std::as_const(texts)) {
            const QByteArray utf8 = utf8Of(text);
            QVERIFY2(document.contains(utf8), (json + " lacks " + utf8.toHex(' ')).constData());
        }
        const Run printed = pelionDoc({QStringLiteral("json"), first});
        QVERIFY2(printed.exitCode == 0, printed.err.constData());
        writeFile(back, printed.out);
        const Run again = pelionDoc({QStringLiteral("from-json"), back, second});
        QVERIFY2(again.exitCode == 0, (again.err + printed.out).constData());
        // The documents are compared, not the JSON texts: the generated JSON has its own escapes
        // and spacing, so it can't equal what the json command prints.
        if (readFile(second) != document)
            QFAIL(qPrintable(QStringLiteral("not the same document after json and from-json:\n%1")
                                 .arg(QString::fromUtf8(printed.out))));
    }
}

void tst_PelionDoc::everyCommandTakesTheWholeDateRange()
{
    // The last moment uses .99 because .999 would round into the next year. With steps of 1/256 s
    // the value held is 253/256 = .98828, and it must still be printed as .99 for the comparison
    // with json below to hold.
    const QByteArray json =
        QByteArray(kVectorJson)
            .replace("2001-03-15T00:00:00Z", "-1000000-01-01T00:00:00Z")
            .replace("\"examDate\": null", "\"examDate\": \"1000000-12-31T23:59:59.99Z\"");
    const QString in = m_dir.filePath(QStringLiteral("range.json"));
    const QString doc = m_dir.filePath(QStringLiteral("range.pelion"));
    writeFile(in, json);
    QCOMPARE(pelionDoc({QStringLiteral("from-json"), in, doc}).exitCode, 0);
    const Run printed = pelionDoc({QStringLiteral("json"), doc});
    QCOMPARE(printed.exitCode, 0);
    QCOMPARE(printed.out, json);
    const Run shown = pelionDoc({QStringLiteral("show"), doc});
    QCOMPARE(shown.exitCode, 0);
    QVERIFY2(shown.out.contains("-1000000-01-01T00:00:00Z") &&
                 shown.out.contains("1000000-12-31T23:59:59.99Z"),
             shown.out.constData());
    const Run table = pelionDoc({QStringLiteral("csv"), doc});
    QCOMPARE(table.exitCode, 0);
    // The table holds the day without the time, so the comma follows the date directly.
    QVERIFY2(table.out.contains("1000000-12-31,"), table.out.constData());
}

void tst_PelionDoc::datesBeyondTheRangeAreRefused_data()
{
    QTest::addColumn<QString>("command");
    for (const char* command : {"show", "json", "csv"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void tst_PelionDoc::datesBeyondTheRangeAreRefused()
{
    // A document another program wrote, with a birth date 3.6 billion years after 2001: every command
    // refuses it in the same words, none prints a date of its own making.
    QFETCH(QString, command);
    const QString doc = m_dir.filePath(QStringLiteral("beyond.pelion"));
    const QString in = m_dir.filePath(QStringLiteral("beyond.json"));
    // The fraction .125 is exact in binary. From 2001-01-01 to March 15 are 73 days, and 73 *
    // 86400 + 0.125 = 6307200.125, the same double as the constant below, so its bytes can be
    // found in the file.
    writeFile(in, QByteArray(kVectorJson).replace("2001-03-15T00:00:00Z", "2001-03-15T00:00:00.125Z"));
    QCOMPARE(pelionDoc({QStringLiteral("from-json"), in, doc}).exitCode, 0);
    QByteArray bytes = readFile(doc);
    const double stored = 6307200.125;
    const double beyond = 1.1379945240107418e+17;
    const QByteArray storedBytes(reinterpret_cast<const char*>(&stored), 8);
    // Exactly one match, so the replacement changes the birth date and nothing else. Both values
    // take 8 bytes, which leaves the rest of the file in its place.
    QCOMPARE(bytes.count(storedBytes), 1);
    bytes.replace(storedBytes, QByteArray(reinterpret_cast<const char*>(&beyond), 8));
    writeFile(doc, bytes);
    const Run r = pelionDoc({command, doc});
    QCOMPARE(r.exitCode, 1);
    // The csv command may have printed something before it meets the date; the other two must not.
    QVERIFY(r.out.isEmpty() || command == QLatin1String("csv"));
    QVERIFY2(
        r.err.contains("the birth date (1.1379945240107418e+17 s after 2001-01-01) lies outside the years "
                       "-1000000 to 1000000"),
        r.err.constData());
}

// Creates a QCoreApplication, so the test needs no display. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_PelionDoc)
#include "tst_PelionDoc.moc"
