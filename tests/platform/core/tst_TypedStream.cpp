/*
 * Pins the typedstream byte format from two sides: hand-written hex for single values, and sample
 * files that the writer must reproduce and the reader must understand. Byte strings are assembled
 * from a fixed 16-byte header, newString() for type strings and names, and raw hex for the values,
 * then go to an Unarchiver or are compared with what an Archiver wrote. QtTest runs a slot once
 * for each row that its _data partner adds, so the tables hold the cases and the slots the checks.
 * Each case makes its own reader or writer, so no coder state passes from one to the next.
 */
#include "platform/core/Archiver.h"
#include "platform/core/Unarchiver.h"
#include "tests/support/TestParts.h"

#include <QtTest>
#include <bit>
#include <climits>

namespace {

// Streamer version 4, signature length 11, the signature, then system version 1000 as tag 0x81
// with 0x03e8 low byte first. The length 16 is given outright and must match the literal: 2 + 11 +
// 3 bytes.
const QByteArray kLittleHeader("\x04\x0bstreamtyped\x81\xe8\x03", 16);
// The same header for big-endian data: the two halves of the signature change places and 1000 is
// stored high byte first.
const QByteArray kBigHeader("\x04\x0btypedstream\x81\x03\xe8", 16);

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A new shared string: 0x84, its length, its bytes.
QByteArray newString(const QByteArray& text)
{
    // One byte holds a length only up to 127; from 128 on it would read as a negative number or a
    // tag. Longer texts take tag 0x81 and two bytes, low byte first, so 502 becomes 81 f6 01. That
    // order suits the little-endian header only; a one-byte length works after either header.
    QByteArray length(1, char(text.size()));
    if (text.size() > 127)
        length = QByteArray("\x81", 1) + char(text.size() & 0xff) + char(text.size() >> 8);
    return QByteArray("\x84", 1) + length + text;
}

QString sharedFile(const QString& name)
{
    return QStringLiteral(PELION_SHARED_DIR "/testdata/typedstream/") + name;
}

QByteArray readShared(const QString& name)
{
    // An unreadable file comes back as an empty array, which the callers take as the sign to skip.
    QFile file(sharedFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Comparing bit patterns makes the check exact: QCOMPARE on doubles allows a small tolerance, and
// 0.0 equals -0.0 as a number though the bits differ.
quint64 bits(double d)
{
    return std::bit_cast<quint64>(d);
}

std::vector<std::string> chainOf(const ArchivedObject& object)
{
    // Follows the superclass pointers from the object's own class to the root, giving "name
    // version" texts such as "NSString 1", so one comparison covers names, versions and order.
    std::vector<std::string> names;
    for (const ArchivedClass* c = object.archivedClass; c; c = c->superclass)
        names.push_back(c->name + " " + std::to_string(c->version));
    return names;
}

} // namespace

// The typedstream writer and reader: integer and real encodings in both byte orders, Foundation's own
// files read and reproduced byte for byte, the generic walk over any type string, and refusal of
// hostile streams.
class tst_TypedStream : public QObject
{
    Q_OBJECT

private slots:
    void integers_data();
    void integers();
    void integersOfEachWidth_data();
    void integersOfEachWidth();
    void reals_data();
    void reals();
    void writerReproducesFoundationFiles_data();
    void writerReproducesFoundationFiles();
    void readsFoundationFiles();
    void walksLargeFoundationFiles_data();
    void walksLargeFoundationFiles();
    void walksEveryTypeCode();
    void objectMayReferToItself();
    void versionForClassName();
    void refusesHostileStreams_data();
    void refusesHostileStreams();
};

// The rows sit on the edges between encodings. One byte holds -110 to 127; the byte values 0x80 to
// 0x91 are kept out because tags live there. Tag 0x81 brings two bytes, 0x82 four and 0x87 eight.
void tst_TypedStream::integers_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("bytes"); // little-endian
    QTest::newRow("0") << qint64(0) << hex("00");
    QTest::newRow("42") << qint64(42) << hex("2a");
    QTest::newRow("-22") << qint64(-22) << hex("ea");
    QTest::newRow("-3") << qint64(-3) << hex("fd");
    QTest::newRow("127") << qint64(127) << hex("7f");
    // As a single byte 128 would be 0x80, so it has to take the two-byte form.
    QTest::newRow("128") << qint64(128) << hex("818000");
    QTest::newRow("-110") << qint64(-110) << hex("92");
    // -111 would be 0x91 in one byte, inside the tag range, so it becomes 0xff91 behind tag 0x81.
    // Its neighbour -110 is 0x92 and still fits.
    QTest::newRow("-111") << qint64(-111) << hex("8191ff");
    QTest::newRow("300") << qint64(300) << hex("812c01");
    QTest::newRow("1000") << qint64(1000) << hex("81e803");
    QTest::newRow("32767") << qint64(32767) << hex("81ff7f");
    QTest::newRow("-32767") << qint64(-32767) << hex("810180");
    QTest::newRow("32768") << qint64(32768) << hex("8200800000");
    // -32768 would fit in 16 bits, yet the expected form is the four-byte one; the two-byte form
    // ends at -32767. For four bytes the lowest value, INT32_MIN, is included.
    QTest::newRow("-32768") << qint64(-32768) << hex("820080ffff");
    QTest::newRow("55555") << qint64(55555) << hex("8203d90000");
    QTest::newRow("-55555") << qint64(-55555) << hex("82fd26ffff");
    QTest::newRow("21692800") << qint64(21692800) << hex("8280014b01");
    QTest::newRow("INT32_MIN") << qint64(INT32_MIN) << hex("8200000080");
    QTest::newRow("2^31") << (qint64(1) << 31) << hex("870000008000000000");
    QTest::newRow("-9000000000") << qint64(-9000000000LL) << hex("8700e68ee7fdffffff");
    QTest::newRow("INT64_MIN") << qint64(INT64_MIN) << hex("870000000000000080");
}

void tst_TypedStream::integers()
{
    QFETCH(qint64, value);
    QFETCH(QByteArray, bytes);
    Archiver writer;
    writer.encodeValueOfObjCType("q", value);
    // The type string comes ahead of the value, so a lone integer is the header, the shared string
    // "q" and then the number.
    const QByteArray expected = kLittleHeader + newString("q") + bytes;
    QCOMPARE(writer.data(), expected);

    Unarchiver little(expected);
    QCOMPARE(little.decodeValueOfObjCType("q"), value);
    QVERIFY(little.atEnd());

    // The big-endian form differs only in the byte order after the tag.
    QByteArray big = bytes;
    // Turns 81 2c 01 into 81 01 2c. The tag stays in front, and a one-byte value has no tag to
    // step over. The string "q" needs no change because its length is a single byte.
    std::reverse(big.begin() + (bytes.size() > 1 ? 1 : 0), big.end());
    Unarchiver bigReader(kBigHeader + newString("q") + big);
    QCOMPARE(bigReader.byteOrder(), typedstream::ByteOrder::Big);
    QCOMPARE(bigReader.systemVersion(), qint64(1000));
    QCOMPARE(bigReader.decodeValueOfObjCType("q"), value);
}

// These streams are written by hand, since the stored width and the type code need not agree: the
// reader must fit whatever integer it finds to the width of the code.
void tst_TypedStream::integersOfEachWidth_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("value");          // as decodeValueOfObjCType gives it
    QTest::addColumn<quint64>("unsignedValue"); // for the unsigned codes in the generic walk
    // The byte 0xfd is first read as -3 and then widened to 64 bits. decodeValueOfObjCType returns
    // it as a signed -3, while the generic walk shows the same bits as 2^64 - 3.
    QTest::newRow("Q from one byte") << QByteArray("Q") << hex("fd") << qint64(-3)
                                     << quint64(18446744073709551613ULL);
    // Here -1 is cut to 32 unsigned bits, giving 4294967295, which fits in qint64, so both ways of
    // reading agree.
    QTest::newRow("I from one byte") << QByteArray("I") << hex("ff") << qint64(4294967295LL)
                                     << quint64(4294967295ULL);
    QTest::newRow("S from one byte") << QByteArray("S") << hex("ff") << qint64(65535) << quint64(65535);
    // The stored number is 0x00010000; its low 16 bits are zero.
    QTest::newRow("s cut to 16 bits") << QByteArray("s") << hex("8200000100") << qint64(0) << quint64(0);
    // The eight bytes hold 0x100000005, of which the low 32 bits, 5, remain.
    QTest::newRow("i cut to 32 bits")
        << QByteArray("i") << hex("870500000001000000") << qint64(5) << quint64(0);
    // The stored number is positive, 2^31, but after the cut bit 31 is the sign, so it reads as
    // INT32_MIN.
    QTest::newRow("i sign from bit 31")
        << QByteArray("i") << hex("870000008000000000") << qint64(INT32_MIN) << quint64(0);
    QTest::newRow("l is 32 bits") << QByteArray("l") << hex("82ffffffff") << qint64(-1) << quint64(0);
    // For c and C the byte is the value itself and is not looked at as a tag: 0x85, which marks
    // nil elsewhere, is -123 here.
    QTest::newRow("c is a raw byte") << QByteArray("c") << hex("85") << qint64(-123) << quint64(0);
    QTest::newRow("C is a raw byte") << QByteArray("C") << hex("ff") << qint64(255) << quint64(0);
}

void tst_TypedStream::integersOfEachWidth()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, value);
    QFETCH(quint64, unsignedValue);
    const QByteArray data = kLittleHeader + newString(type) + bytes;
    Unarchiver coder(data);
    QCOMPARE(coder.decodeValueOfObjCType(type.toStdString()), value);

    // A second reader takes the same bytes through the generic walk, because the first has already
    // consumed them.
    Unarchiver walker(data);
    const auto groups = walker.decodeRemainingGroups();
    QCOMPARE(groups.size(), std::size_t(1));
    const ArchivedValue& v = groups[0].values.at(0);
    // The kind decides which field holds the number. The C row lists 0 as its unsigned value, so
    // it passes only if the walk delivers 255 in the signed field.
    if (v.kind == ArchivedValue::Kind::Unsigned)
        QCOMPARE(v.unsignedInteger, unsignedValue);
    else
        QCOMPARE(v.integer, value);
}

// A real that is a whole number may be stored in the integer form, and otherwise follows tag 0x83
// as raw IEEE bytes: eight for d, four for f. The readBack column exists because one value does
// not survive the trip unchanged.
void tst_TypedStream::reals_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("readBack");
    // 21692800 is 0x014b0180, so tag 0x82 and four bytes replace the nine that a tagged double
    // would take.
    QTest::newRow("integral date") << QByteArray("d") << 21692800.0 << hex("8280014b01") << 21692800.0;
    QTest::newRow("fractional date") << QByteArray("d") << 700000000.523 << hex("83aaf1428093dcc441")
                                     << 700000000.523;
    QTest::newRow("100.5") << QByteArray("d") << 100.5 << hex("830000000000205940") << 100.5;
    // The same tag 0x83 serves both widths; the type code f tells the reader that four bytes
    // follow, here 0x40600000.
    QTest::newRow("float 3.5") << QByteArray("f") << 3.5 << hex("8300006040") << 3.5;
    QTest::newRow("float 1") << QByteArray("f") << 1.0 << hex("01") << 1.0;
    QTest::newRow("2^24 is a float") << QByteArray("d") << 16777216.0 << hex("8200000001") << 16777216.0;
    // 2^24 + 1 needs 25 significant bits and a float has 24, so it goes out as a full double
    // although it is a whole number that fits in 32 bits.
    QTest::newRow("2^24+1 is not") << QByteArray("d") << 16777217.0 << hex("830000001000007041")
                                   << 16777217.0;
    // 2147483646 needs 30 significant bits, also more than a float holds, so it is stored as a
    // double.
    QTest::newRow("upper bound excluded")
        << QByteArray("d") << 2147483646.0 << hex("83000080ffffffdf41") << 2147483646.0;
    QTest::newRow("-2^30") << QByteArray("d") << -1073741824.0 << hex("82000000c0") << -1073741824.0;
    // Negative zero takes the integer form, and the integer 0 has no sign, so positive zero comes
    // back.
    QTest::newRow("negative zero reads as zero") << QByteArray("d") << -0.0 << hex("00") << 0.0;
    QTest::newRow("infinity") << QByteArray("d") << qInf() << hex("83000000000000f07f") << qInf();
}

void tst_TypedStream::reals()
{
    QFETCH(QByteArray, type);
    QFETCH(double, value);
    QFETCH(QByteArray, bytes);
    QFETCH(double, readBack);
    Archiver writer;
    writer.encodeReal(type.toStdString(), value);
    QCOMPARE(writer.data(), kLittleHeader + newString(type) + bytes);
    Unarchiver reader(writer.data());
    // Compared by bits so that the lost sign of negative zero is actually noticed.
    QCOMPARE(bits(reader.decodeReal(type.toStdString())), bits(readBack));
}

void tst_TypedStream::writerReproducesFoundationFiles_data()
{
    QTest::addColumn<QString>("file");
    // Picks the branch of the switch in the test body; a new row needs a number with a case of its
    // own.
    QTest::addColumn<int>("what");
    QTest::newRow("string") << "real-NSString.typedstream" << 0;
    QTest::newRow("mutable string") << "real-NSMutableString.typedstream" << 1;
    QTest::newRow("empty string (2015)") << "real-2015-NSStringEmpty.typedstream" << 2;
    QTest::newRow("integral date") << "real-NSDate.typedstream" << 3;
    QTest::newRow("fractional date") << "real-NSDateFractional.typedstream" << 4;
    QTest::newRow("empty array") << "real-NSArrayEmpty.typedstream" << 5;
}

void tst_TypedStream::writerReproducesFoundationFiles()
{
    PELION_TEST_PART();
    QFETCH(QString, file);
    QFETCH(int, what);
    const QByteArray expected = readShared(file);
    // The samples lie outside the test sources, so their absence skips the row instead of failing
    // it.
    if (expected.isEmpty())
        QSKIP("the Foundation samples are not beside the project");
    Archiver a;
    const QString hello = QStringLiteral("Hello, world");
    switch (what) {
    case 0:
        a.encodeString(hello);
        break;
    case 1:
        a.encodeString(hello, foundation::NSMutableString);
        break;
    case 2:
        a.encodeString(QString());
        break;
    case 3:
        a.encodeDate(Date(21692800.0));
        break;
    case 4:
        a.encodeDate(Date(700000000.523));
        break;
    case 5:
        // The count is 0, so the element callback has nothing to write and can stay empty.
        a.encodeArray(
            &a, 0, [](std::int64_t) {}, foundation::NSArray);
        break;
    }
    QCOMPARE(a.data(), expected);
}

void tst_TypedStream::readsFoundationFiles()
{
    PELION_TEST_PART();
    // One sample stands for the whole set: when it can be read, the others used below are expected
    // to be there too.
    if (readShared("real-NSString.typedstream").isEmpty())
        QSKIP("the Foundation samples are not beside the project");
    {
        Unarchiver u(readShared("real-NSMutableString.typedstream"));
        const ArchivedObject* s = u.decodeObject();
        QCOMPARE(s->kind, ArchivedObject::Kind::String);
        QCOMPARE(s->string, QStringLiteral("Hello, world"));
        // The whole class chain is stored with the object, so a mutable string still shows that it
        // descends from NSString.
        QCOMPARE(chainOf(*s), (std::vector<std::string>{"NSMutableString 1", "NSString 1", "NSObject 0"}));
        QVERIFY(u.atEnd());
    }
    {
        Unarchiver u(readShared("real-NSDateFractional.typedstream"));
        const ArchivedObject* d = u.decodeObject();
        QCOMPARE(d->kind, ArchivedObject::Kind::Date);
        QCOMPARE(bits(d->date), bits(700000000.523));
    }
    {
        // ["x", NSNumber 2 (q)]: the number is an unknown class, kept as its groups.
        Unarchiver u(readShared("real-NSMutableArray.typedstream"));
        const ArchivedObject* a = u.decodeObject();
        QCOMPARE(a->kind, ArchivedObject::Kind::Array);
        QCOMPARE(a->elements().size(), std::size_t(2));
        QCOMPARE(a->elements()[0].object->string, QStringLiteral("x"));
        const ArchivedObject& number = *a->elements()[1].object;
        QCOMPARE(number.kind, ArchivedObject::Kind::Generic);
        QCOMPARE(chainOf(number), (std::vector<std::string>{"NSNumber 0", "NSValue 0", "NSObject 0"}));
        QCOMPARE(number.contents().size(), std::size_t(2));
        // A number is kept as two groups: first a C string naming the type of the value, then the
        // value under that type. That is why the checks further down take the number from
        // contents().at(1).
        QCOMPARE(number.contents()[0].types, std::string("*"));
        QCOMPARE(number.contents()[0].values[0].bytes, std::string("q"));
        QCOMPARE(number.contents()[1].types, std::string("q"));
        QCOMPARE(number.contents()[1].values[0].integer, qint64(2));
    }
    {
        Unarchiver u(readShared("real-NumberInt64.typedstream"));
        const ArchivedObject* n = u.decodeObject();
        QCOMPARE(n->contents().at(1).values.at(0).integer, qint64(-9000000000LL));
    }
    {
        // ["first", ["second", ["third", 3], 2], 1], with classes and type strings referenced.
        Unarchiver u(readShared("real-2015-NSArrayWithNestedArray.typedstream"));
        const ArchivedObject* a = u.decodeObject();
        QVERIFY(u.atEnd());
        // Each level holds a text, then perhaps a deeper array, then its number, so the numbers
        // are met from the inside out: 3, 2, 1. Reading them right shows that the references in
        // between were resolved.
        QCOMPARE(a->elements().size(), std::size_t(3));
        QCOMPARE(a->elements()[0].object->string, QStringLiteral("first"));
        const ArchivedObject& inner = *a->elements()[1].object;
        QCOMPARE(inner.kind, ArchivedObject::Kind::Array);
        QCOMPARE(inner.elements()[0].object->string, QStringLiteral("second"));
        const ArchivedObject& innermost = *inner.elements()[1].object;
        QCOMPARE(innermost.elements()[0].object->string, QStringLiteral("third"));
        QCOMPARE(innermost.elements()[1].object->contents().at(1).values.at(0).integer, qint64(3));
        QCOMPARE(inner.elements()[2].object->contents().at(1).values.at(0).integer, qint64(2));
        QCOMPARE(a->elements()[2].object->contents().at(1).values.at(0).integer, qint64(1));
        // The inner arrays' class is the outer one's, met before.
        QCOMPARE(inner.archivedClass, a->archivedClass);
    }
}

void tst_TypedStream::walksLargeFoundationFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("minimumGroups");
    QTest::addColumn<int>("minimumObjectId");
    // A reference is stored as the index minus 110, so 0x92 means index 0 and 237 gives 127, the
    // last number that fits in one byte. From 238 on a reference needs the 0x81 form.
    QTest::newRow("colour list") << "real-Emacs.clr" << 100 << 237;
    QTest::newRow("Grapher document") << "real-Empty2D-macOS-13.gcx" << 1 << 900;
}

void tst_TypedStream::walksLargeFoundationFiles()
{
    PELION_TEST_PART();
    QFETCH(QString, file);
    QFETCH(int, minimumGroups);
    QFETCH(int, minimumObjectId);
    const QByteArray data = readShared(file);
    if (data.isEmpty())
        QSKIP("the Foundation samples are not beside the project");
    Unarchiver u(data);
    const auto groups = u.decodeRemainingGroups();
    QVERIFY(u.atEnd());
    QVERIFY(groups.size() >= std::size_t(minimumGroups));
    // Multi-byte reference numbers: the walk reached objects past index 237.
    int highest = 0;
    // A std::function, because the lambda has to call itself by name. References are not followed:
    // an object may refer to itself or to one that contains it, and the recursion would then not
    // end.
    std::function<void(const ArchivedValue&)> visit = [&](const ArchivedValue& v) {
        if (v.kind == ArchivedValue::Kind::Object && !v.reference) {
            highest = std::max(highest, v.object->id);
            for (const auto& g : v.object->contents())
                for (const auto& x : g.values)
                    visit(x);
            // The elements of a list only add their own number to the maximum; what they contain
            // is not visited from here.
            for (const auto& e : v.object->elements())
                if (e.object && !e.reference)
                    highest = std::max(highest, e.object->id);
        }
        for (const auto& item : v.items)
            visit(item);
    };
    for (const auto& g : groups)
        for (const auto& v : g.values)
            visit(v);
    QVERIFY2(highest >= minimumObjectId, qPrintable(QString::number(highest)));
}

void tst_TypedStream::walksEveryTypeCode()
{
    // One group "iI" with two values; "[6c]"; "{CGSize=dd}"; "[3s]"; "*" new then referenced; "#" new;
    // "%"; "+" nil; "B"; "!"; "@" nil.
    const QByteArray data = kLittleHeader + newString("iI") + hex("fdff") + newString("[6c]") +
                            hex("deadbeef007f") + newString("{CGSize=dd}") + hex("05830000000000000440") +
                            newString("[3s]") + hex("010203") + newString("*") + QByteArray("\x84", 1) +
                            newString("q") + newString("*") + hex("92") + newString("#") +
                            QByteArray("\x84", 1) + newString("Thing") + hex("0785") + newString("%") +
                            newString("atom") + newString("+") + hex("85") + newString("B") + hex("01") +
                            newString("!") + newString("@") + hex("85");
    Unarchiver u(data);
    const auto g = u.decodeRemainingGroups();
    QCOMPARE(g.size(), std::size_t(12));
    QCOMPARE(g[0].values.size(), std::size_t(2));
    QCOMPARE(g[0].values[0].integer, qint64(-3));
    QCOMPARE(g[0].values[1].unsignedInteger, quint64(4294967295ULL));
    // An array of c is kept as one run of raw bytes, while [3s] below becomes three separate
    // items.
    QCOMPARE(g[1].values[0].kind, ArchivedValue::Kind::Bytes);
    QCOMPARE(QByteArray::fromStdString(g[1].values[0].bytes), hex("deadbeef007f"));
    QCOMPARE(g[2].values[0].kind, ArchivedValue::Kind::Struct);
    QCOMPARE(g[2].values[0].items[0].real, 5.0);
    QCOMPARE(g[2].values[0].items[1].real, 2.5);
    QCOMPARE(g[3].values[0].items.size(), std::size_t(3));
    QCOMPARE(g[3].values[0].items[2].integer, qint64(3));
    QCOMPARE(g[4].values[0].kind, ArchivedValue::Kind::CString);
    QVERIFY(!g[4].values[0].reference);
    // The C string is the first entry in the object table, which the type strings do not enter;
    // 0x92 in the next group therefore leads back to it.
    QCOMPARE(g[4].values[0].id, 0);
    QCOMPARE(g[5].values[0].bytes, std::string("q")); // O#0 again
    QVERIFY(g[5].values[0].reference);
    QCOMPARE(g[6].values[0].archivedClass->name, std::string("Thing"));
    QCOMPARE(g[6].values[0].archivedClass->version, qint64(7));
    QCOMPARE(g[7].values[0].bytes, std::string("atom"));
    QCOMPARE(g[8].values[0].kind, ArchivedValue::Kind::Nil);
    QCOMPARE(g[9].values[0].integer, qint64(1));
    // The type code ! takes no bytes from the stream yet still yields a value, so the group count
    // stays in step with the type strings.
    QCOMPARE(g[10].values[0].kind, ArchivedValue::Kind::Ignored);
    QCOMPARE(g[11].values[0].kind, ArchivedValue::Kind::Nil);
}

void tst_TypedStream::objectMayReferToItself()
{
    // A generic object whose only content is a reference to itself (O#0, byte 0x92): the walk keeps the
    // reference instead of reading the object again.
    const QByteArray data = kLittleHeader + newString("@") + QByteArray("\x84\x84", 2) + newString("Node") +
                            hex("0085") + hex("92") + hex("92") + hex("86");
    Unarchiver u(data);
    const auto g = u.decodeRemainingGroups();
    const ArchivedObject* node = g.at(0).values.at(0).object;
    QCOMPARE(node->contents().size(), std::size_t(1));
    QVERIFY(node->contents()[0].values[0].reference);
    QCOMPARE(node->contents()[0].values[0].object, node);
    QVERIFY(node->complete);
}

void tst_TypedStream::versionForClassName()
{
    Archiver a;
    // The version is stored for each class in the chain, so this one text brings Derived 5 and the
    // versions of its ancestors into the stream.
    static constexpr ArchiveClass derived{"Derived", 5, &foundation::NSMutableString};
    a.encodeString(QStringLiteral("x"), derived);
    Unarchiver u(a.data());
    // The lookup knows only classes already read, so it has no answer before decodeObject() and
    // none for NSDate, which this stream does not contain.
    QVERIFY(!u.versionForClassName("Derived")); // nothing read yet
    const ArchivedObject* s = u.decodeObject();
    QCOMPARE(s->string, QStringLiteral("x")); // a text, whatever the subclass
    QCOMPARE(u.versionForClassName("Derived"), std::optional<std::int64_t>(5));
    QCOMPARE(u.versionForClassName("NSString"), std::optional<std::int64_t>(1));
    QVERIFY(!u.versionForClassName("NSDate"));
}

// Each row pairs broken data with a piece of the expected message. Checking the text matters,
// since a stream refused for some other reason would otherwise pass.
void tst_TypedStream::refusesHostileStreams_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("problem");
    const QByteArray h = kLittleHeader;
    // Gives 251 opened arrays and no closing bracket. The depth limit has to stop the parser
    // before it reaches the missing end.
    QByteArray deepType = "[1";
    for (int i = 0; i < 250; ++i)
        deepType += "[1";
    QByteArray deepObjects = h + newString("@") + QByteArray("\x84\x84", 2) + newString("Box") + hex("0085");
    for (int i = 0; i < 250; ++i)
        deepObjects += hex("928493"); // "@", a new object of class Box (O#1)
    QByteArray longChain = h + newString("@") + QByteArray("\x84", 1);
    for (int i = 0; i < 250; ++i)
        longChain += QByteArray("\x84", 1) + newString("C" + QByteArray::number(i)) + hex("00");
    // The nil superclass closes the chain properly, so its length of 250 is the one thing wrong
    // with it.
    longChain += hex("85");

    QTest::newRow("streamer version 3")
        << hex("030b") + "streamtyped" + hex("81e803") << "streamer version 3";
    QTest::newRow("signature length 12") << hex("040c") + "streamtyped!"
                                         << "signature length";
    QTest::newRow("cut in the signature") << hex("040b") + "stream"
                                          << "inside the signature";
    QTest::newRow("no groups") << h << "no groups";
    QTest::newRow("end marker at top level") << h + hex("86") << "outside any object";
    QTest::newRow("nil type string") << h + hex("85") << "type string";
    // 0x84 announces a new string, but nil stands where its length should be.
    QTest::newRow("new string without body") << h + hex("8485") << "without contents";
    QTest::newRow("empty type string") << h + hex("8400") << "empty type string";
    QTest::newRow("unknown type code") << h + newString("^i") + hex("00") << "unknown type code '^'";
    QTest::newRow("unterminated array") << h + newString("[3i") << "unterminated array";
    QTest::newRow("array without length") << h + newString("[i]") << "without a length";
    QTest::newRow("struct without =") << h + newString("{abc}") << "without '='";
    QTest::newRow("unterminated struct") << h + newString("{a=ii") << "unterminated struct";
    QTest::newRow("type nested too deep") << h + newString(deepType) << "nested deeper";
    // The code ! uses no bytes, so the amount of data left cannot limit the count; a cap on the
    // number of values has to. The next row gets to 3.6 billion the same way, with empty structs
    // inside two arrays.
    QTest::newRow("values that take no bytes") << h + newString("[2000000000!]") << "more values than";
    QTest::newRow("nested empty structs") << h + newString("[60000[60000{a=}]]") << "more values than";
    QTest::newRow("byte array beyond the data")
        << h + newString("[100c]") + hex("0102") << "exceeds the data";
    // An integer takes at least one byte, so 100000 of them cannot fit in the single byte left.
    QTest::newRow("array beyond the data") << h + newString("[100000i]") + hex("01") << "exceeds the data";
    QTest::newRow("bool byte 2") << h + newString("B") + hex("02") << "neither 0 nor 1";
    QTest::newRow("tag 0x80 as integer") << h + newString("i") + hex("80") << "found the tag 0x80";
    QTest::newRow("real tag as integer") << h + newString("i") + hex("83") << "found the tag 0x83";
    QTest::newRow("cut inside an int32") << h + newString("i") + hex("820102") << "4-byte integer";
    QTest::newRow("cut inside a double") << h + newString("d") + hex("830102") << "real number";
    QTest::newRow("object with nil class") << h + newString("@") + hex("8485") << "nil class";
    // The new object has just become number 0, and 0x92 in the place of its class points back at
    // that object.
    QTest::newRow("class reference to an object")
        << h + newString("@") + hex("84") + hex("92") << "not a class";
    // The stored number is the largest qint64; adding the 110 that turns it into an index would
    // overflow.
    QTest::newRow("reference beyond 64 bits")
        << h + newString("@") + hex("87ffffffffffffff7f") << "reference to";
    // 0xa0 is -96, which means index 14, while the table is still empty.
    QTest::newRow("object reference to nothing") << h + newString("@") + hex("a0") << "only 0 entries";
    QTest::newRow("C string reference to a class")
        << h + newString("#") + QByteArray("\x84", 1) + newString("K") + hex("0085") + newString("*") +
               hex("92")
        << "not a C string";
    QTest::newRow("objects nested too deep") << deepObjects << "deeper than 200";
    QTest::newRow("class chain too long") << longChain << "longer than 200";
    QTest::newRow("list count negative")
        << h + newString("@") + QByteArray("\x84\x84", 2) + newString("NSArray") + hex("0085") +
               newString("i") + hex("ff")
        << "element count -1";
    QTest::newRow("object cut short")
        << h + newString("@") + QByteArray("\x84\x84", 2) + newString("Box") + hex("0085")
        << "ends inside object 0 (Box)";
}

void tst_TypedStream::refusesHostileStreams()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, problem);
    try {
        // The constructor stands inside the try, so a stream refused at its header counts just
        // like one refused during the walk.
        Unarchiver u(data);
        u.decodeRemainingGroups();
        QFAIL("accepted");
    } catch (const ArchiveError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(problem), e.what());
        // The offset may equal the size, because a stream that is cut short fails at its very end.
        QVERIFY(e.offset() >= 0 && e.offset() <= data.size());
    }
}

// Starts the tests under a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_TypedStream)
#include "tst_TypedStream.moc"
