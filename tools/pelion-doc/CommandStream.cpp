// pelion-doc stream FILE: the object tree of any typedstream as JSON, unknown classes included:
//   {"format": "typedstream", "streamerVersion": 4, "byteOrder": "little"|"big", "systemVersion": n,
//    "classVersions": {name: version, ...}, "values": [group, ...]}
// A group is {"types": "...", "values": [...]}. A new object is {"id", "class", "classChain", then
// "string" (texts), "date" and "timeIntervalSinceReferenceDate" (dates), "elements" (lists) or
// "contents" (its groups, for any other class)}; an object met before is {"ref": id, "class": name}.
// Bytes that are not UTF-8 are {"bytes": "hex"}; a class value is {"class": name}.
#include "platform/core/Date.h"
#include "platform/core/Unarchiver.h"
#include "tools/pelion-doc/JsonWriter.h"
#include "tools/pelion-doc/PelionDoc.h"

#include <cstdio>

namespace pelion_doc {

namespace {

// 32 MiB, or 33,554,432 bytes; a file of exactly this size is still accepted.
constexpr qsizetype kMaximumStreamSize = qsizetype(32) << 20;

// A class name as JSON text: bytes that are not UTF-8 become U+FFFD.
std::string printableName(const std::string& name)
{
    if (isValidUtf8(name))
        return name;
    // Names also serve as JSON keys, which must be strings, so the {"bytes": ...} form used for
    // other data is not possible here.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toStdString();
}

void writeBytesOrText(JsonWriter& out, const std::string& bytes)
{
    if (isValidUtf8(bytes)) {
        out.string(bytes);
        return;
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // The cast keeps the index in range where char is signed: byte 0xe9 gives 14 and 9, hence
        // "e9", while a negative char would index before the table.
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    out.beginObject();
    out.key("bytes");
    out.string(hex);
    out.endObject();
}

// Declared ahead because the writers call each other: a group holds values, a value may be an
// object, and an object may hold groups again.
void writeGroups(JsonWriter& out, const std::vector<ArchivedGroup>& groups);

void writeObject(JsonWriter& out, const ArchivedObject* object, bool reference)
{
    // A nil object is a plain null, whether it is a value or an element of a list.
    if (!object) {
        out.null();
        return;
    }
    out.beginObject();
    // Stopping here at the id and class is what ends the recursion when objects refer to each
    // other in a circle; the contents stand where the object first appeared under the same id.
    if (reference) {
        out.key("ref");
        out.integer(object->id);
        out.key("class");
        out.string(printableName(object->className()));
        out.endObject();
        return;
    }
    out.key("id");
    out.integer(object->id);
    out.key("class");
    out.string(printableName(object->className()));
    out.key("classChain");
    out.beginArray();
    // Runs from the object's own class up to its root class, which has no superclass, so the first
    // entry repeats "class" and adds its version.
    for (const ArchivedClass* c = object->archivedClass; c; c = c->superclass) {
        out.beginObject();
        out.key("name");
        out.string(printableName(c->name));
        out.key("version");
        out.integer(c->version);
        out.endObject();
    }
    out.endArray();
    switch (object->kind) {
    case ArchivedObject::Kind::String:
        out.key("string");
        out.string(object->string);
        break;
    case ArchivedObject::Kind::Date: {
        out.key("date");
        const QString iso = Date(object->date).toIsoString();
        // A date without an ISO form gets null here; the exact seconds below are written in either
        // case, so no value is lost.
        if (iso.isEmpty())
            out.null();
        else
            out.string(iso);
        out.key("timeIntervalSinceReferenceDate");
        out.real(object->date);
        break;
    }
    case ArchivedObject::Kind::Array:
        out.key("elements");
        out.beginArray();
        // Each element carries its own reference flag, so an object listed twice is written in
        // full once and as a ref after that.
        for (const auto& e : object->elements())
            writeObject(out, e.object, e.reference);
        out.endArray();
        break;
    default:
        break;
    }
    // A generic object gets "contents" even when it has no groups, as an empty array. The kinds
    // handled above get it only when groups are left beside their string, date or elements.
    if (object->kind == ArchivedObject::Kind::Generic || !object->contents().empty()) {
        out.key("contents");
        writeGroups(out, object->contents());
    }
    out.endObject();
}

void writeValue(JsonWriter& out, const ArchivedValue& v)
{
    using Kind = ArchivedValue::Kind;
    switch (v.kind) {
    // Both still take a place in the array, so the values after them keep their positions.
    case Kind::Nil:
    case Kind::Ignored:
        out.null();
        break;
    case Kind::Integer:
    case Kind::Byte:
        out.integer(v.integer);
        break;
    case Kind::Unsigned:
        out.unsignedInteger(v.unsignedInteger);
        break;
    case Kind::Real:
        out.real(v.real);
        break;
    case Kind::Text:
    case Kind::CString:
        writeBytesOrText(out, v.bytes);
        break;
    // Raw bytes are written as hex even when they happen to be valid UTF-8: the bytes of "AB"
    // become "4142". Text and C strings above turn to hex only when they cannot be text.
    case Kind::Bytes: {
        out.beginObject();
        out.key("bytes");
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (const char c : v.bytes) {
            hex += digits[static_cast<unsigned char>(c) >> 4];
            hex += digits[static_cast<unsigned char>(c) & 15];
        }
        out.string(hex);
        out.endObject();
        break;
    }
    case Kind::Class:
        out.beginObject();
        out.key("class");
        out.string(printableName(v.archivedClass->name));
        out.endObject();
        break;
    case Kind::Object:
        writeObject(out, v.object, v.reference);
        break;
    // Arrays and structs look alike in the output, as nested JSON arrays; the "types" text of the
    // enclosing group tells them apart.
    case Kind::Array:
    case Kind::Struct:
        out.beginArray();
        for (const auto& item : v.items)
            writeValue(out, item);
        out.endArray();
        break;
    }
}

// Each group keeps its type text beside its values, in stream order, and an empty list of groups
// is written as [].
void writeGroups(JsonWriter& out, const std::vector<ArchivedGroup>& groups)
{
    out.beginArray();
    for (const auto& g : groups) {
        out.beginObject();
        out.key("types");
        writeBytesOrText(out, g.types);
        out.key("values");
        out.beginArray();
        for (const auto& v : g.values)
            writeValue(out, v);
        out.endArray();
        out.endObject();
    }
    out.endArray();
}

} // namespace

int runStream(const QStringList& arguments)
{
    const QString& file = arguments.at(0);
    const QByteArray data = readWholeFile(file);
    // The generic tree takes up to about a hundred times the stream's size in memory.
    if (data.size() > kMaximumStreamSize)
        throw FileError{file, QStringLiteral("too large for a stream dump (%1 bytes; at most %2)")
                                  .arg(data.size())
                                  .arg(kMaximumStreamSize)};
    // Read everything first: a damaged stream is reported before any output.
    std::unique_ptr<Unarchiver> stream;
    std::vector<ArchivedGroup> groups;
    try {
        // Construction and decoding share one try, so an ArchiveError from either becomes a
        // FileError that names the file. The reader is declared outside it because its header
        // fields are still needed for the output below.
        stream = std::make_unique<Unarchiver>(data);
        groups = stream->decodeRemainingGroups();
    } catch (const ArchiveError& e) {
        throw FileError{
            file, QStringLiteral("not a readable typedstream: %1").arg(QString::fromStdString(e.what()))};
    }
    // This writer is given stdout, unlike the one in the json command, whose text is collected and
    // written afterwards.
    JsonWriter out(stdout);
    out.beginObject();
    out.key("format");
    out.string(std::string_view("typedstream"));
    out.key("streamerVersion");
    out.integer(stream->streamerVersion());
    out.key("byteOrder");
    out.string(std::string_view(stream->byteOrder() == typedstream::ByteOrder::Big ? "big" : "little"));
    out.key("systemVersion");
    out.integer(stream->systemVersion());
    out.key("classVersions");
    out.beginObject();
    for (const auto& [name, version] : stream->classVersions()) {
        out.key(printableName(name));
        out.integer(version);
    }
    out.endObject();
    out.key("values");
    writeGroups(out, groups);
    out.endObject();
    // The result of finish() is checked because a failed write, such as to a full disk, must not
    // end in kOk. Part of the JSON may already be out by then.
    if (!out.finish())
        throw FileError{QStringLiteral("standard output"), QStringLiteral("cannot write")};
    return kOk;
}

} // namespace pelion_doc
