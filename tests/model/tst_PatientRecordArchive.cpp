#include "model/PatientRecordArchive.h"
#include "platform/core/Archiver.h"

#include <QtTest>
#include <bit>
#include <climits>

using PatientPtr = std::shared_ptr<PatientRecord>;
Q_DECLARE_METATYPE(PatientPtr)

namespace {

QByteArray readFixture(const QString& name)
{
    const QString path = QFINDTESTDATA(QStringLiteral("../data/") + name);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

BRRecordPtr makeRecord(std::optional<QString> note, std::optional<Date> date, std::array<std::int64_t, 5> c)
{
    auto r = std::make_shared<BRRecord>(BRRecord::Blank{});
    r->setNote(std::move(note));
    r->setExamDate(date);
    r->setAirTrapping(c[0]);
    r->setLinearMarkings(c[1]);
    r->setNodularCystic(c[2]);
    r->setLargeLesions(c[3]);
    r->setGeneralSeverity(c[4]);
    return r;
}

// The patient of the annotated vector patient-v2.
PatientPtr vectorPatient()
{
    auto p = std::make_shared<PatientRecord>(PatientRecord::Blank{});
    p->setReferenceString(QStringLiteral("AB123"));
    p->setBirthDate(Date(6307200.0));
    p->brRecordsArray().append(makeRecord(QStringLiteral("first"), Date(63849600.0), {1, 2, 3, 0, 2}));
    p->brRecordsArray().append(makeRecord(QString(), std::nullopt, {0, 0, 0, 0, -3}));
    return p;
}

quint64 bits(double d)
{
    return std::bit_cast<quint64>(d);
}

void compareDates(const std::optional<Date>& actual, const std::optional<Date>& expected)
{
    QCOMPARE(actual.has_value(), expected.has_value());
    if (actual)
        QCOMPARE(bits(actual->timeIntervalSinceReferenceDate()),
                 bits(expected->timeIntervalSinceReferenceDate()));
}

void comparePatients(const PatientRecord& actual, const PatientRecord& expected)
{
    QCOMPARE(actual.referenceString(), expected.referenceString());
    compareDates(actual.birthDate(), expected.birthDate());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(actual.brRecordsArray().size(), expected.brRecordsArray().size());
    for (qsizetype i = 0; i < actual.brRecordsArray().size(); ++i) {
        const BRRecord& a = *actual.brRecordsArray()[i];
        const BRRecord& e = *expected.brRecordsArray()[i];
        QCOMPARE(a.note(), e.note());
        compareDates(a.examDate(), e.examDate());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(a.airTrapping(), e.airTrapping());
        QCOMPARE(a.linearMarkings(), e.linearMarkings());
        QCOMPARE(a.nodularCystic(), e.nodularCystic());
        QCOMPARE(a.largeLesions(), e.largeLesions());
        QCOMPARE(a.generalSeverity(), e.generalSeverity());
    }
}

// The patient that a vector's .json describes: the generic object tree that an independent decoder
// printed, with {"ref": n} pointing at the object whose "id" is n.
PatientPtr patientFromTreeJson(const QByteArray& json)
{
    const QJsonObject top = QJsonDocument::fromJson(json).object();
    QHash<int, QJsonObject> byId;
    std::function<void(const QJsonValue&)> collect = [&](const QJsonValue& v) {
        if (v.isArray()) {
            for (const auto& e : v.toArray())
                collect(e);
        } else if (v.isObject()) {
            const QJsonObject o = v.toObject();
            if (o.contains(QLatin1String("id")))
                byId.insert(o.value(QLatin1String("id")).toInt(), o);
            for (const auto& e : o)
                collect(e);
        }
    };
    collect(top);
    const auto resolve = [&](const QJsonValue& v) {
        const QJsonObject o = v.toObject();
        return o.contains(QLatin1String("ref")) ? byId.value(o.value(QLatin1String("ref")).toInt()) : o;
    };
    const auto member = [&](const QJsonObject& object, int index) {
        return object.value(QLatin1String("contents"))
            .toArray()
            .at(index)
            .toObject()
            .value(QLatin1String("values"))
            .toArray()
            .at(0);
    };
    const auto text = [&](const QJsonValue& v) -> std::optional<QString> {
        if (v.isNull())
            return std::nullopt;
        return resolve(v).value(QLatin1String("string")).toString();
    };
    const auto date = [&](const QJsonValue& v) -> std::optional<Date> {
        if (v.isNull())
            return std::nullopt;
        return Date(resolve(v).value(QLatin1String("timeIntervalSinceReferenceDate")).toDouble());
    };
    const QJsonObject root = top.value(QLatin1String("values"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QLatin1String("values"))
                                 .toArray()
                                 .at(0)
                                 .toObject();
    auto p = std::make_shared<PatientRecord>(PatientRecord::Blank{});
    p->setReferenceString(text(member(root, 0)));
    p->setBirthDate(date(member(root, 1)));
    for (const auto& e : resolve(member(root, 2)).value(QLatin1String("elements")).toArray()) {
        const QJsonObject r = resolve(e);
        std::array<std::int64_t, 5> c{};
        for (int i = 0; i < 5; ++i)
            c[static_cast<std::size_t>(i)] = member(r, 2 + i).toInteger();
        p->brRecordsArray().append(makeRecord(text(member(r, 0)), date(member(r, 1)), c));
    }
    return p;
}

template <class F> QByteArray craft(F body)
{
    Archiver coder;
    body(coder);
    return coder.data();
}

// A document whose PatientRecord contents are whatever `contents` writes.
template <class F> QByteArray patientWith(F contents, const ArchiveClass& cls = PatientRecord::kArchiveClass)
{
    return craft([&](Archiver& a) {
        static int identity;
        a.encodeObject(&identity, cls, [&] { contents(a); });
    });
}

void writeRecord(Archiver& a, const void* identity)
{
    a.encodeObject(identity, BRRecord::kArchiveClass, [&] {
        a.encodeNilObject();
        a.encodeNilObject();
        for (int i = 0; i < 5; ++i)
            a.encodeValueOfObjCType("i", 0);
    });
}

void writeListOfOneRecord(Archiver& a)
{
    static int list, record;
    a.encodeArray(&list, 1, [&](std::int64_t) { writeRecord(a, &record); });
}

void writeNested(Archiver& a, int depth)
{
    static const ArchiveClass box{"Box", 0, &foundation::NSObject};
    if (depth == 0) {
        a.encodeNilObject();
        return;
    }
    a.encodeObject(nullptr, box, [&] { writeNested(a, depth - 1); });
}

QByteArray patched(QByteArray data, qsizetype at, qsizetype length, const QByteArray& with)
{
    return data.replace(at, length, with);
}

} // namespace

// Reading and writing the document file: byte-identical with the reference vectors, lossless round trips,
// and a clear refusal of everything malformed or of the wrong kind.
class tst_PatientRecordArchive : public QObject
{
    Q_OBJECT

private slots:
    void writesTheVectorsByteForByte();
    void readsVectorsToTheirJsonContent_data();
    void readsVectorsToTheirJsonContent();
    void roundTrip_data();
    void roundTrip();
    void categoriesKeepTheirLow32Bits_data();
    void categoriesKeepTheirLow32Bits();
    void recordReachedTwiceIsOneObject();
    void readListIsGrowable();
    void nilRootLoadsAsNoPatient();
    void acceptsOtherFoundationForms();
    void refusesMalformedOrWrongKind_data();
    void refusesMalformedOrWrongKind();
    void everyTruncationIsAnError_data();
    void everyTruncationIsAnError();
    void corruptedBytesNeverCrash();
};

void tst_PatientRecordArchive::writesTheVectorsByteForByte()
{
    QCOMPARE(PatientRecordArchive::archivedDataWithRootObject(*vectorPatient()),
             readFixture("patient-v2.typedstream"));

    // The empty vector was written as version 0; files are always written as version 2.
    QByteArray empty = readFixture("patient-v0-empty.typedstream");
    QCOMPARE(empty.at(0x24), '\x00');
    empty[0x24] = '\x02';
    const PatientRecord blank{PatientRecord::Blank{}};
    QCOMPARE(PatientRecordArchive::archivedDataWithRootObject(blank), empty);
}

void tst_PatientRecordArchive::readsVectorsToTheirJsonContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rewritesAsV2"); // same content as patient-v2: saving gives its exact bytes
    QTest::newRow("v2") << "patient-v2" << true;
    QTest::newRow("v1 with extra value") << "patient-v1" << true;
    QTest::newRow("v2 big-endian") << "patient-v2-be" << true;
    QTest::newRow("v2 shared objects") << "patient-v2-shared" << false;
    QTest::newRow("v0 empty") << "patient-v0-empty" << false;
}

void tst_PatientRecordArchive::readsVectorsToTheirJsonContent()
{
    QFETCH(QString, name);
    QFETCH(bool, rewritesAsV2);
    const PatientPtr expected = patientFromTreeJson(readFixture(name + ".json"));
    const PatientPtr actual =
        PatientRecordArchive::unarchiveObjectWithData(readFixture(name + ".typedstream"));
    QVERIFY(actual);
    comparePatients(*actual, *expected);
    if (rewritesAsV2)
        QCOMPARE(PatientRecordArchive::archivedDataWithRootObject(*actual),
                 readFixture("patient-v2.typedstream"));
}

void tst_PatientRecordArchive::roundTrip_data()
{
    QTest::addColumn<PatientPtr>("patient");

    auto absent = std::make_shared<PatientRecord>(PatientRecord::Blank{});
    absent->brRecordsArray().append(std::make_shared<BRRecord>(BRRecord::Blank{}));
    QTest::newRow("absent texts and dates") << absent;

    QTest::newRow("empty list") << std::make_shared<PatientRecord>(PatientRecord::Blank{});

    auto extremes = vectorPatient();
    // Each boundary of the integer encodings (1, 2, 4 bytes) and of the 32-bit range.
    extremes->brRecordsArray().append(makeRecord(QString(), Date(0), {-3, INT32_MIN, INT32_MAX, 127, 128}));
    extremes->brRecordsArray().append(makeRecord(QString(), Date(0), {-110, -111, 32767, 32768, -32767}));
    extremes->brRecordsArray().append(makeRecord(QString(), Date(0), {-32768, -32769, 65536, -1, 0}));
    QTest::newRow("categories -3 and the integer boundaries") << extremes;

    auto unicode = std::make_shared<PatientRecord>(PatientRecord::Blank{});
    unicode->setReferenceString(QStringLiteral("Zoë–Ø 日本"));
    for (const QString& note :
         {QStringLiteral("Lunge 🫁 links"), QStringLiteral("مرحبا بالعالم"),
          QStringLiteral("tab\there\r\nnew line"), QString(QChar(0)) + QStringLiteral("nul"),
          QString(QChar(0xFEFF)) + QStringLiteral("BOM first"), QString(300, QChar('x'))})
        unicode->brRecordsArray().append(makeRecord(note, std::nullopt, {0, 0, 0, 0, 0}));
    QTest::newRow("unicode and long notes") << unicode;

    auto dates = std::make_shared<PatientRecord>(PatientRecord::Blank{});
    dates->setBirthDate(Date(-1234567.25)); // before 2001
    for (double d : {700000000.523, 0.1, -0.5, 2147483646.0, 2147483648.0, 16777217.0, 1e15, -3e10, 5e-324})
        dates->brRecordsArray().append(makeRecord(QString(), Date(d), {0, 0, 0, 0, 0}));
    QTest::newRow("fractional, integral and pre-2001 dates") << dates;

    auto many = std::make_shared<PatientRecord>(PatientRecord::Blank{});
    many->setReferenceString(QString());
    for (int i = 0; i < 600; ++i) // past 237 objects: references take two bytes
        many->brRecordsArray().append(
            makeRecord(QString::number(i), Date(i * 86400.0), {i, -i, i % 4, 0, 1}));
    QTest::newRow("many records") << many;
}

void tst_PatientRecordArchive::roundTrip()
{
    QFETCH(PatientPtr, patient);
    const QByteArray data = PatientRecordArchive::archivedDataWithRootObject(*patient);
    const PatientPtr back = PatientRecordArchive::unarchiveObjectWithData(data);
    QVERIFY(back);
    comparePatients(*back, *patient);
    QCOMPARE(PatientRecordArchive::archivedDataWithRootObject(*back), data);
}

void tst_PatientRecordArchive::categoriesKeepTheirLow32Bits_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("readBack");
    QTest::newRow("2^32 + 5") << (qint64(1) << 32) + 5 << qint64(5);
    QTest::newRow("below INT32_MIN") << qint64(INT32_MIN) - 1 << qint64(INT32_MAX);
    QTest::newRow("2^31 wraps negative") << (qint64(1) << 31) << qint64(INT32_MIN);
    QTest::newRow("INT64_MIN") << qint64(INT64_MIN) << qint64(0);
    QTest::newRow("-2^32 - 3") << -(qint64(1) << 32) - 3 << qint64(-3);
}

void tst_PatientRecordArchive::categoriesKeepTheirLow32Bits()
{
    QFETCH(qint64, stored);
    QFETCH(qint64, readBack);
    PatientRecord patient(PatientRecord::Blank{});
    patient.brRecordsArray().append(makeRecord(std::nullopt, std::nullopt, {stored, 0, 0, 0, stored}));
    const PatientPtr back = PatientRecordArchive::unarchiveObjectWithData(
        PatientRecordArchive::archivedDataWithRootObject(patient));
    QCOMPARE(back->brRecordsArray().front()->airTrapping(), readBack);
    QCOMPARE(back->brRecordsArray().front()->generalSeverity(), readBack);
}

void tst_PatientRecordArchive::recordReachedTwiceIsOneObject()
{
    auto patient = vectorPatient();
    patient->brRecordsArray().append(patient->brRecordsArray().front());
    const QByteArray data = PatientRecordArchive::archivedDataWithRootObject(*patient);
    // The third element is a reference: the group "@" (S#0, 0x92) then O#10 (0x9c), then the list ends.
    QCOMPARE(data.right(4), QByteArray("\x92\x9c\x86\x86", 4));
    const PatientPtr back = PatientRecordArchive::unarchiveObjectWithData(data);
    QCOMPARE(back->brRecordsArray().size(), 3);
    QCOMPARE(back->brRecordsArray()[2].get(), back->brRecordsArray()[0].get());

    // Past index 237 a reference takes the two-byte form: PatientRecord O#0, its classes O#1-2, the list
    // O#3 and its classes O#4-5, the first record O#6 and its class O#7, record k at O#(7 + k).
    PatientRecord many(PatientRecord::Blank{});
    for (int i = 0; i < 300; ++i)
        many.brRecordsArray().append(std::make_shared<BRRecord>(BRRecord::Blank{}));
    many.brRecordsArray().append(many.brRecordsArray().back()); // record 299, O#306: 306 - 110 = 0x00c4
    const QByteArray manyData = PatientRecordArchive::archivedDataWithRootObject(many);
    QCOMPARE(manyData.right(6), QByteArray("\x92\x81\xc4\x00\x86\x86", 6));
    const PatientPtr manyBack = PatientRecordArchive::unarchiveObjectWithData(manyData);
    QCOMPARE(manyBack->brRecordsArray().size(), 301);
    QCOMPARE(manyBack->brRecordsArray()[300].get(), manyBack->brRecordsArray()[299].get());
    QVERIFY(manyBack->brRecordsArray()[299].get() != manyBack->brRecordsArray()[298].get());
}

void tst_PatientRecordArchive::readListIsGrowable()
{
    const PatientPtr back =
        PatientRecordArchive::unarchiveObjectWithData(readFixture("patient-v2.typedstream"));
    back->addBRRecord();
    back->deleteBRRecord(0);
    QCOMPARE(back->brRecordsArray().size(), 2);
    QCOMPARE(back->brRecordsArray()[0]->generalSeverity(), -3);
}

void tst_PatientRecordArchive::nilRootLoadsAsNoPatient()
{
    const QByteArray data = craft([](Archiver& a) { a.encodeNilObject(); });
    QCOMPARE(data.right(4), QByteArray("\x84\x01\x40\x85", 4));
    QVERIFY(!PatientRecordArchive::unarchiveObjectWithData(data));
}

void tst_PatientRecordArchive::acceptsOtherFoundationForms()
{
    // Older programs wrote texts as NSMutableString, dates as a subclass of NSDate with more groups
    // after the seconds, and lists as immutable NSArray: all of them are the same patient.
    static constexpr ArchiveClass calendarDate{"NSCalendarDate", 0, &foundation::NSDate};
    const QByteArray data = patientWith([](Archiver& a) {
        a.encodeString(QStringLiteral("AB123"), foundation::NSMutableString);
        a.encodeObject(nullptr, calendarDate, [&] {
            a.encodeReal("d", 6307200.5);
            a.encodeValueOfObjCType("i", 7);
            a.encodeString(QStringLiteral("Europe/Berlin"));
        });
        static int list, record;
        a.encodeArray(
            &list, 1, [&](std::int64_t) { writeRecord(a, &record); }, foundation::NSArray);
    });
    const PatientPtr patient = PatientRecordArchive::unarchiveObjectWithData(data);
    QVERIFY(patient);
    QCOMPARE(*patient->referenceString(), QStringLiteral("AB123"));
    QCOMPARE(patient->birthDate()->timeIntervalSinceReferenceDate(), 6307200.5);
    QCOMPARE(patient->brRecordsArray().size(), 1);
    QVERIFY(!patient->brRecordsArray().front()->note());
}

void tst_PatientRecordArchive::refusesMalformedOrWrongKind_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<qint64>("offset"); // -1: not checked

    const QByteArray v2 = readFixture("patient-v2.typedstream");
    const QByteArray header = v2.left(16);
    const auto nil = [](Archiver& a) { a.encodeNilObject(); };
    const auto validTail = [&](Archiver& a) { writeListOfOneRecord(a); };

    QTest::newRow("empty data") << QByteArray() << "empty" << qint64(0);
    QTest::newRow("not a stream") << QByteArray("PK\x03\x04 a zip file") << "streamer version" << qint64(0);
    QTest::newRow("unknown signature")
        << patched(v2, 2, 11, "streamtypex") << "unknown signature" << qint64(2);
    QTest::newRow("header only") << header << "ends early" << qint64(16);
    QTest::newRow("trailing group") << v2 + QByteArray("\x92\x85", 2) << "after the root" << qint64(204);
    QTest::newRow("end marker after root") << v2 + QByteArray("\x86", 1) << "after the root" << qint64(204);
    QTest::newRow("root is a text") << craft([](Archiver& a) { a.encodeString(QStringLiteral("x")); })
                                    << "not a PatientRecord" << qint64(16);
    QTest::newRow("root is an examination")
        << craft([](Archiver& a) { writeRecord(a, &a); }) << "not a PatientRecord" << qint64(16);
    QTest::newRow("root class of another name")
        << patientWith([&](Archiver& a) { nil(a), nil(a), validTail(a); },
                       ArchiveClass{"PatientRecordX", 2, &foundation::NSObject})
        << "not a PatientRecord" << qint64(16);
    QTest::newRow("reference is a list") << patientWith([&](Archiver& a) {
        static int l;
        a.encodeArray(&l, 0, [](std::int64_t) {});
        nil(a), validTail(a);
    }) << "reference is a list of class NSMutableArray, not a text"
                                         << qint64(0x32);
    QTest::newRow("birth date is a text") << patientWith([&](Archiver& a) {
        nil(a), a.encodeString(QStringLiteral("2001-03-15")), validTail(a);
    }) << "birth date is a text" << qint64(-1);
    QTest::newRow("birth date is NaN")
        << patientWith([&](Archiver& a) { nil(a), a.encodeDate(Date(qQNaN())), validTail(a); })
        << "not a finite" << qint64(-1);
    QTest::newRow("exam date is infinite") << patientWith([&](Archiver& a) {
        nil(a), nil(a);
        static int l;
        a.encodeArray(&l, 1, [&](std::int64_t) {
            a.encodeObject(&l + 1, BRRecord::kArchiveClass, [&] {
                nil(a), a.encodeDate(Date(qInf()));
                for (int i = 0; i < 5; ++i)
                    a.encodeValueOfObjCType("i", 0);
            });
        });
    }) << "exam date of an examination is not a finite"
                                           << qint64(-1);
    QTest::newRow("list is nil") << patientWith([&](Archiver& a) { nil(a), nil(a), nil(a); })
                                 << "list is missing" << qint64(-1);
    QTest::newRow("list is a text") << patientWith([&](Archiver& a) {
        nil(a), nil(a), a.encodeString(QStringLiteral("list"));
    }) << "list is a text" << qint64(-1);
    QTest::newRow("list element is a text") << patientWith([&](Archiver& a) {
        nil(a), nil(a);
        static int l;
        a.encodeArray(&l, 1, [&](std::int64_t) { a.encodeString(QStringLiteral("x")); });
    }) << "element 0 of the examination list is of class NSString"
                                            << qint64(-1);
    QTest::newRow("list element is nil") << patientWith([&](Archiver& a) {
        nil(a), nil(a);
        static int l;
        a.encodeArray(&l, 1, [&](std::int64_t) { nil(a); });
    }) << "element 0 of the examination list is nil"
                                         << qint64(-1);
    QTest::newRow("list contains itself") << patientWith([&](Archiver& a) {
        nil(a), nil(a);
        static int l;
        a.encodeArray(&l, 1, [&](std::int64_t) { a.encodeArray(&l, 0, [](std::int64_t) {}); });
    }) << "not a BRRecord" << qint64(-1);
    QTest::newRow("note refers to the patient being read") << craft([&](Archiver& a) {
        a.encodeObject(&a, PatientRecord::kArchiveClass, [&] {
            nil(a), nil(a);
            static int l;
            a.encodeArray(&l, 1, [&](std::int64_t) {
                a.encodeObject(&l + 1, BRRecord::kArchiveClass,
                               [&] { a.encodeObject(&a, PatientRecord::kArchiveClass, [] {}); });
            });
        });
    }) << "note of an examination is a object of class PatientRecord, not a text"
                                                           << qint64(-1);
    QTest::newRow("category of type q") << patientWith([&](Archiver& a) {
        nil(a), nil(a);
        static int l;
        a.encodeArray(&l, 1, [&](std::int64_t) {
            a.encodeObject(&l + 1, BRRecord::kArchiveClass, [&] {
                nil(a), nil(a);
                a.encodeValueOfObjCType("q", 1);
            });
        });
    }) << "expected a group of type 'i', found type 'q'"
                                        << qint64(-1);
    QTest::newRow("version 1 without its extra value")
        << patientWith([&](Archiver& a) { nil(a), nil(a), validTail(a); },
                       ArchiveClass{"PatientRecord", 1, &foundation::NSObject})
        << "ends where a group of type 'i' was expected" << qint64(-1);
    QTest::newRow("version 2 with an extra value")
        << patientWith([&](Archiver& a) { nil(a), nil(a), validTail(a), a.encodeValueOfObjCType("i", 300); })
        << "expected the end of object 0 (PatientRecord)" << qint64(-1);
    QTest::newRow("nesting deeper than 200") << patientWith([&](Archiver& a) {
        writeNested(a, 300);
        nil(a), validTail(a);
    }) << "deeper than 200" << qint64(-1);
    QTest::newRow("string length beyond the data")
        << patched(v2, 0x44, 1, QByteArray("\x82\xff\xff\xff\x7f", 5)) << "exceeds the" << qint64(0x44);
    QTest::newRow("negative string length")
        << patched(v2, 0x44, 1, "\xfb") << "negative string length" << qint64(0x44);
    QTest::newRow("list count beyond the data")
        << patched(v2, 0x84, 1, QByteArray("\x82\xff\xff\xff\x7f", 5)) << "element count" << qint64(0x84);
    QTest::newRow("negative list count") << patched(v2, 0x84, 1, "\xff") << "element count" << qint64(0x84);
    QTest::newRow("object reference out of range")
        << patched(v2, 0xbe, 1, "\x7f") << "only 16 entries" << qint64(0xbe);
    QTest::newRow("class where an object belongs")
        << patched(v2, 0xbe, 1, "\x94") << "which is a class" << qint64(0xbe);
    QTest::newRow("shared string out of range")
        << patched(v2, 0x97, 1, "\xa0") << "shared string 14" << qint64(0x97);
    QTest::newRow("class chain into itself")
        << patched(v2, 0x93, 1, "\x9d") << "refers back into itself" << qint64(0x93);
    QTest::newRow("nil class name") << patched(v2, 0x15, 15, "\x85") << "class name" << qint64(0x15);
    QTest::newRow("tag where an integer belongs")
        << patched(v2, 0xaa, 1, "\x88") << "found the tag 0x88" << qint64(0xaa);
    QTest::newRow("text not UTF-8") << patched(v2, 0x99, 1, "\xc3") << "not valid UTF-8" << qint64(0x98);
    QTest::newRow("end marker outside its object")
        << patched(v2, 0xa9, 0, "\x86") << "ends where a group" << qint64(0xa9);
}

void tst_PatientRecordArchive::refusesMalformedOrWrongKind()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, problem);
    QFETCH(qint64, offset);
    try {
        PatientRecordArchive::unarchiveObjectWithData(data);
        QFAIL("accepted");
    } catch (const ArchiveError& e) {
        const QString what = QString::fromStdString(e.what());
        QVERIFY2(what.contains(problem), qPrintable(what));
        QVERIFY2(what.contains(QStringLiteral("at byte %1").arg(e.offset())), qPrintable(what));
        QVERIFY(e.offset() >= 0 && e.offset() <= data.size());
        if (offset >= 0)
            QCOMPARE(e.offset(), offset);
    }
}

void tst_PatientRecordArchive::everyTruncationIsAnError_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"patient-v2", "patient-v1", "patient-v2-be", "patient-v2-shared", "patient-v0-empty"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_PatientRecordArchive::everyTruncationIsAnError()
{
    QFETCH(QString, name);
    const QByteArray data = readFixture(name + ".typedstream");
    for (qsizetype length = 0; length < data.size(); ++length) {
        try {
            PatientRecordArchive::unarchiveObjectWithData(data.left(length));
            QFAIL(qPrintable(QStringLiteral("a cut at %1 was accepted").arg(length)));
        } catch (const ArchiveError& e) {
            QVERIFY2(e.offset() >= 0 && e.offset() <= length, e.what());
        }
    }
}

void tst_PatientRecordArchive::corruptedBytesNeverCrash()
{
    // Every byte of the vector replaced by each of the tag bytes and a few others: the outcome is either a
    // refusal or a patient that survives another write and read unchanged.
    const QByteArray v2 = readFixture("patient-v2.typedstream");
    int refused = 0;
    for (qsizetype at = 0; at < v2.size(); ++at) {
        for (int b :
             {0x00, 0x01, 0x7f, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x91, 0x92, 0xa5, 0xff}) {
            QByteArray data = v2;
            data[at] = static_cast<char>(b);
            PatientPtr patient;
            try {
                patient = PatientRecordArchive::unarchiveObjectWithData(data);
            } catch (const ArchiveError&) {
                ++refused;
                continue;
            }
            if (!patient)
                continue;
            const QByteArray again = PatientRecordArchive::archivedDataWithRootObject(*patient);
            comparePatients(*PatientRecordArchive::unarchiveObjectWithData(again), *patient);
            if (QTest::currentTestFailed())
                qWarning("at 0x%llx = 0x%02x", static_cast<long long>(at), b);
        }
    }
    QVERIFY(refused > v2.size() * 10);
}

QTEST_GUILESS_MAIN(tst_PatientRecordArchive)
#include "tst_PatientRecordArchive.moc"
