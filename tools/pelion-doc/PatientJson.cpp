/*
 * Turns a patient into JSON and back. Writing walks the record and hands keys and values to a
 * JsonWriter in a fixed order. Reading first checks and rewrites the raw bytes so that Qt's parser
 * changes no text, then parses them, and then takes each value through a Reader that checks keys,
 * types and ranges. The first problem in either direction ends the work with a FileError, so a
 * patient is returned only when the whole input has passed.
 */
#include "tools/pelion-doc/PatientJson.h"

#include "tools/pelion-doc/PelionDoc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <cmath>

namespace pelion_doc {

namespace {

// The order is part of the code: the writer takes the five numbers from index 2 on, and the reader
// picks each field by its index here. Moving an entry means changing both.
constexpr std::array<const char*, 7> kRecordKeys = {
    "note", "examDate", "airTrapping", "linearMarkings", "nodularCystic", "largeLesions", "generalSeverity"};
constexpr std::array<const char*, 3> kPatientKeys = {"referenceString", "birthDate", "examinations"};

void writeText(JsonWriter& out, const std::optional<QString>& text)
{
    if (text)
        out.string(*text);
    else
        out.null();
}

void writeDate(JsonWriter& out, const std::optional<Date>& date, const QString& file, const QString& what)
{
    if (!date) {
        out.null();
        return;
    }
    // An empty text marks a date without an ISO form. The key is already in the output when this
    // throws, so the JSON is left unfinished.
    const QString iso = date->toIsoString();
    if (iso.isEmpty())
        throw FileError{file, QStringLiteral("%1 (%2 s) has no ISO 8601 form")
                                  .arg(what)
                                  .arg(date->timeIntervalSinceReferenceDate(), 0, 'g', 17)};
    out.string(iso);
}

// A text from the input as a message quotes it: at most 64 characters and then "…", control characters as
// \uXXXX escapes, so that no key of megabytes floods the terminal and none can drive it.
QString excerpt(const QString& text)
{
    constexpr qsizetype kShown = 64;
    qsizetype shown = std::min(text.size(), kShown);
    // A cut between the two halves of a surrogate pair would leave half a character, so the whole
    // pair is dropped and 63 units are shown. An empty text never reaches at(-1), since shown then
    // equals its size.
    if (shown < text.size() && text.at(shown - 1).isHighSurrogate())
        --shown;
    QString quoted;
    for (qsizetype i = 0; i < shown; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return shown < text.size() ? quoted + QStringLiteral("…") : quoted;
}

// Reads one JSON object against its exact set of keys, naming the place of each problem.
class Reader
{
public:
    explicit Reader(const QString& file) : m_file(file) {}

    [[noreturn]] void fail(const QString& where, const QString& problem) const
    {
        // An empty place means the problem concerns the input as a whole, and the message then has
        // no prefix.
        throw FileError{m_file, where.isEmpty() ? problem : where + QStringLiteral(": ") + problem};
    }

    template <std::size_t N>
    void checkKeys(const QJsonObject& object, const std::array<const char*, N>& keys,
                   const QString& where) const
    {
        // Unknown keys are looked for before missing ones, so a misspelt key is reported by the
        // name the input gave it.
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char* k : keys)
                known = known || it.key() == QLatin1String(k);
            if (!known)
                fail(where, QStringLiteral("unknown key \"%1\"").arg(excerpt(it.key())));
        }
        for (const char* k : keys)
            if (!object.contains(QLatin1String(k)))
                fail(where, QStringLiteral("missing key \"%1\"").arg(QLatin1String(k)));
    }

    std::optional<QString> text(const QJsonValue& v, const QString& where) const
    {
        // Only an explicit null means absent. A key that is not there would give an undefined
        // value, which fails the next test, so checkKeys has to run first to name the real
        // problem.
        if (v.isNull())
            return std::nullopt;
        if (!v.isString())
            fail(where, QStringLiteral("expected a text or null"));
        return v.toString();
    }

    std::optional<Date> date(const QJsonValue& v, const QString& where) const
    {
        if (v.isNull())
            return std::nullopt;
        Date d;
        // The type test comes first because toString gives an empty text for anything that is not
        // a string.
        if (!v.isString() || !Date::fromIsoString(v.toString(), &d))
            fail(where,
                 QStringLiteral("expected an ISO 8601 UTC date such as \"2001-03-15T00:00:00Z\", or null"));
        return d;
    }

    std::int64_t category(const QJsonValue& v, const QString& where) const
    {
        if (!v.isDouble())
            fail(where, QStringLiteral("expected a whole number"));
        const double d = v.toDouble();
        // JSON has one number type, so 3, 3.0 and 3e0 all pass as 3, while 2.5 differs from its
        // floor, 2, and is refused.
        if (d != std::floor(d))
            fail(where, QStringLiteral("expected a whole number"));
        // Tested before the cast: converting a double that the integer type cannot hold is
        // undefined behaviour.
        if (d < -2147483648.0 || d > 2147483647.0)
            fail(where, QStringLiteral("%1 is outside the signed 32-bit range").arg(d, 0, 'g', 17));
        return static_cast<std::int64_t>(d);
    }

private:
    QString m_file;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The \uXXXX escape at i (pointing at the backslash), or -1.
int escapedUnit(const QByteArray& json, qsizetype i)
{
    // The length test comes first, so i may lie at or past the end, as it can when exactJson looks
    // for the second half of a pair.
    if (i + 6 > json.size() || json.at(i) != '\\' || json.at(i + 1) != 'u')
        return -1;
    int unit = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const int digit = hexValue(json.at(k));
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// The offset of the first byte that is not part of well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF), or -1.
qsizetype invalidUtf8At(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int length = 0;
        // The usual range of a continuation byte. Four lead bytes narrow it for the second byte:
        // after 0xe0 or 0xf0 a lower one would be an overlong form, after 0xed a higher one a
        // surrogate, and after 0xf4 a higher one would pass U+10FFFF.
        unsigned char low = 0x80, high = 0xbf;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            if (c == 0xe0)
                low = 0xa0;
            if (c == 0xed)
                high = 0x9f; // no surrogates
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            if (c == 0xf0)
                low = 0x90;
            if (c == 0xf4)
                high = 0x8f;
        } else {
            return i;
        }
        // The length is tested first, so a sequence cut off by the end of the input is reported at
        // its lead byte without reading past the data.
        if (i + length > n || p[i + 1] < low || p[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xbf)
                return i;
        }
        i += length;
    }
    return -1;
}

// The JSON as Qt's parser should see it: every text must arrive exactly as written. Qt's parser drops a
// raw U+FEFF inside a text and turns a lone surrogate escape into "?", so a raw U+FEFF in a text becomes
// its escape, and a lone surrogate, which no document can hold (its texts are UTF-8), is refused, as is
// input that is not UTF-8 at all.
QByteArray exactJson(const QByteArray& json, const Reader& reader)
{
    // Done before the scan, so that the code below can go byte by byte: in valid UTF-8 a quote or
    // backslash byte is never part of a longer character.
    if (const qsizetype bad = invalidUtf8At(json); bad >= 0)
        reader.fail(QString(), QStringLiteral("not valid UTF-8 (at byte %1)").arg(bad));
    QByteArray out;
    out.reserve(json.size());
    bool inText = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (!inText) {
            // Outside texts bytes are copied as they are, and a quote there opens a text. Errors
            // of syntax are left to the parser.
            inText = c == '"';
            out += c;
            continue;
        }
        if (c == '"') {
            inText = false;
        } else if (c == '\\' && i + 1 < json.size()) {
            const int unit = escapedUnit(json, i);
            if (unit >= 0xd800 && unit <= 0xdbff) {
                const int next = escapedUnit(json, i + 6);
                if (next < 0xdc00 || next > 0xdfff)
                    reader.fail(QString(), QStringLiteral("a lone surrogate \\u%1 in a text (at byte %2): a "
                                                          "document holds only whole characters")
                                               .arg(unit, 4, 16, QLatin1Char('0'))
                                               .arg(i));
                out += json.mid(i, 12);
                // Eleven here and one from the loop step over both escapes. The low half must not
                // be met on its own, or the test below would refuse it.
                i += 11;
                continue;
            }
            // A low half seen here has no high half before it, since a pair is consumed whole
            // above.
            if (unit >= 0xdc00 && unit <= 0xdfff)
                reader.fail(QString(), QStringLiteral("a lone surrogate \\u%1 in a text (at byte %2): a "
                                                      "document holds only whole characters")
                                           .arg(unit, 4, 16, QLatin1Char('0'))
                                           .arg(i));
            out += c;
            out += json.at(++i);
            continue;
        } else if (c == '\xef' && json.mid(i, 3) == "\xef\xbb\xbf") {
            // Three raw bytes become a six-character escape, so the output can outgrow the size
            // reserved for it.
            out += "\\ufeff";
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

void writePatientJson(JsonWriter& out, const PatientRecord* patient, const QString& file)
{
    if (!patient) {
        out.null();
        return;
    }
    out.beginObject();
    out.key("referenceString");
    writeText(out, patient->referenceString());
    out.key("birthDate");
    writeDate(out, patient->birthDate(), file, QStringLiteral("the birth date"));
    out.key("examinations");
    out.beginArray();
    qsizetype index = 0;
    for (const BRRecordPtr& r : patient->brRecordsArray()) {
        out.beginObject();
        out.key("note");
        writeText(out, r->note());
        out.key("examDate");
        // Messages here count examinations from 1, whereas the places named on reading, such as
        // examinations[0], count from 0.
        writeDate(out, r->examDate(), file, QStringLiteral("the exam date of examination %1").arg(index + 1));
        // In the order of kRecordKeys from index 2, since the loop below pairs them by position.
        const std::int64_t values[] = {r->airTrapping(), r->linearMarkings(), r->nodularCystic(),
                                       r->largeLesions(), r->generalSeverity()};
        for (int i = 0; i < 5; ++i) {
            out.key(kRecordKeys[static_cast<std::size_t>(2 + i)]);
            out.integer(values[i]);
        }
        out.endObject();
        ++index;
    }
    out.endArray();
    out.endObject();
}

std::shared_ptr<PatientRecord> patientFromJson(const QByteArray& json, const QString& file)
{
    const Reader reader(file);
    // Handled before parsing because a QJsonDocument holds only an object or an array at its root.
    // White space around the word is allowed.
    if (json.trimmed() == "null")
        return nullptr;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(exactJson(json, reader), &error);
    if (error.error != QJsonParseError::NoError)
        reader.fail(
            QString(),
            QStringLiteral("not valid JSON: %1 (at byte %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        reader.fail(QString(), QStringLiteral("expected a JSON object (a patient) or null"));
    const QJsonObject top = document.object();
    reader.checkKeys(top, kPatientKeys, QString());

    auto patient = std::make_shared<PatientRecord>(PatientRecord::Blank{});
    patient->setReferenceString(
        reader.text(top.value(QLatin1String("referenceString")), QStringLiteral("referenceString")));
    patient->setBirthDate(reader.date(top.value(QLatin1String("birthDate")), QStringLiteral("birthDate")));
    const QJsonValue list = top.value(QLatin1String("examinations"));
    if (!list.isArray())
        reader.fail(QStringLiteral("examinations"), QStringLiteral("expected a list"));
    const QJsonArray records = list.toArray();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString where = QStringLiteral("examinations[%1]").arg(i);
        if (!records.at(i).isObject())
            reader.fail(where, QStringLiteral("expected an object"));
        const QJsonObject o = records.at(i).toObject();
        // Has to come before the lookups below, which then find each key present.
        reader.checkKeys(o, kRecordKeys, where);
        const auto at = [&](std::size_t k) { return o.value(QLatin1String(kRecordKeys[k])); };
        // The path for a message: index 1 in the first examination gives
        // "examinations[0].examDate".
        const auto place = [&](std::size_t k) {
            return where + QLatin1Char('.') + QLatin1String(kRecordKeys[k]);
        };
        auto r = std::make_shared<BRRecord>(BRRecord::Blank{});
        r->setNote(reader.text(at(0), place(0)));
        r->setExamDate(reader.date(at(1), place(1)));
        r->setAirTrapping(reader.category(at(2), place(2)));
        r->setLinearMarkings(reader.category(at(3), place(3)));
        r->setNodularCystic(reader.category(at(4), place(4)));
        r->setLargeLesions(reader.category(at(5), place(5)));
        r->setGeneralSeverity(reader.category(at(6), place(6)));
        // Appended only after all seven fields have passed, and in the order of the input list.
        patient->brRecordsArray().append(std::move(r));
    }
    return patient;
}

} // namespace pelion_doc
