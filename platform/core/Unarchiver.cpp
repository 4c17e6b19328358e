/*
 * Decodes a typedstream held in memory into a tree of objects, classes, groups and values. The
 * constructor checks the header and settles the byte order; the decode methods then move one
 * cursor, m_p, forward through the data. Strings and table entries are numbered in the order they
 * are met and later references name those numbers, so the stream has to be read in order and
 * entries made at the right moment. Objects are read recursively through readObjectValue and
 * readObjectContents, groups of unforeseen type through parsedType and readValue. Malformed data
 * ends in fail(), which throws ArchiveError.
 */
#include "platform/core/Unarchiver.h"

#include <cstring>
#include <limits>

using namespace typedstream;

namespace {

std::string hexByte(std::uint8_t b)
{
    static const char digits[] = "0123456789abcdef";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// The table index a reference names; -1 (never valid) when it lies beyond any table.
std::int64_t referenceIndex(std::int64_t reference)
{
    // The comparison comes before the addition because signed overflow is undefined. A reference
    // of -110 gives index 0 and -109 gives index 1; anything below -110 gives a negative index,
    // which the callers refuse.
    return reference > std::numeric_limits<std::int64_t>::max() - kReferenceBias ? -1
                                                                                 : reference + kReferenceBias;
}

bool isAscii(QByteArrayView bytes)
{
    // Collecting the bytes with OR leaves a single test at the end: the result reaches 0x80
    // exactly when some byte has its top bit set. Empty input counts as ASCII.
    std::uint8_t any = 0;
    for (const char c : bytes)
        any |= static_cast<std::uint8_t>(c);
    return any < 0x80;
}

// The unsigned value of the first size bytes at p, in the stream's byte order.
std::uint64_t unsignedFrom(const std::uint8_t* p, int size, bool bigEndian)
{
    // The caller must have checked that size bytes, at most 8, are there. The bytes 01 02 give
    // 0x0102 when big-endian and 0x0201 when little-endian, whatever the machine's own order.
    std::uint64_t u = 0;
    if (bigEndian) {
        for (int i = 0; i < size; ++i)
            u = (u << 8) | p[i];
    } else {
        for (int i = size - 1; i >= 0; --i)
            u = (u << 8) | p[i];
    }
    return u;
}

bool isTag(std::uint8_t b)
{
    // The range is wider than the named tags, so an unassigned head byte is refused instead of
    // being read as a number. The next byte, 0x92, is the smallest inline integer, -110, which as
    // a reference means index 0.
    return b >= 0x80 && b <= 0x91;
}

// Multiplication and addition that stop at a large bound instead of overflowing.
constexpr std::int64_t kSaturated = std::numeric_limits<std::int64_t>::max() / 4;
std::int64_t saturatingMul(std::int64_t a, std::int64_t b)
{
    if (a == 0 || b == 0)
        return 0;
    // Dividing first keeps the product from overflowing; neither factor may be negative. Two
    // nested array lengths of 2147483647 would give about 4.6e18, above the bound of about 2.3e18,
    // so the result is the bound, which still exceeds the size of the data.
    return a > kSaturated / b ? kSaturated : a * b;
}
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    return a > kSaturated - b ? kSaturated : a + b;
}

// Includes the one-byte codes c, C and B, whose values stand raw in the stream; callers send those
// to readByteValue instead of readInteger.
bool isIntegerCode(char c)
{
    switch (c) {
    case 'c':
    case 'C':
    case 'B':
    case 's':
    case 'S':
    case 'i':
    case 'I':
    case 'l':
    case 'L':
    case 'q':
    case 'Q':
        return true;
    default:
        return false;
    }
}

// The value of an integer type code from the stream's signed value: cut to the type's width, then
// sign- or zero-extended.
std::int64_t cutToType(char code, std::int64_t v)
{
    // The stream's integers are read as signed, so the single byte 0xff arrives as -1 and becomes
    // 65535 for S or 4294967295 for I. l and L are cut to 32 bits, whatever the width of long on
    // this machine.
    switch (code) {
    case 's':
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    case 'S':
        return static_cast<std::uint16_t>(v);
    case 'i':
    case 'l':
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    case 'I':
    case 'L':
        return static_cast<std::uint32_t>(v);
    // q and Q already fill all 64 bits; a Q above the signed maximum leaves here as a negative
    // number with the same bits.
    default:
        return v;
    }
}

std::string describeType(std::string_view type)
{
    return "'" + Unarchiver::excerpt(type) + "'";
}

} // namespace

// Counts one nesting level for as long as it lives, so that deeply nested input ends in an error
// rather than an exhausted stack. Objects, arrays and structs share the one counter, so mixed
// nesting adds up.
class Unarchiver::DepthGuard
{
public:
    DepthGuard(Unarchiver& coder, qint64 at) : m_coder(coder)
    {
        if (++m_coder.m_depth > kMaxDepth) {
            // fail() throws, and an object whose constructor throws gets no destructor call, so
            // the level is given back here. Level 200 is still accepted, level 201 refused.
            --m_coder.m_depth;
            m_coder.fail(
                "objects, arrays or structs nest deeper than " + std::to_string(kMaxDepth) + " levels", at);
        }
    }
    ~DepthGuard() { --m_coder.m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    Unarchiver& m_coder;
};

// Each header check throws, so an Unarchiver that exists has a valid header and stands at the
// first group. Stateless decodes each text on its own: a UTF-8 sequence cut off at its end is an
// error, not carried into the next text. ConvertInitialBom keeps a leading byte order mark as a
// character.
Unarchiver::Unarchiver(QByteArray data)
    : m_data(std::move(data)),
      m_utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
{
    // The pointers come from the member, since the parameter has been moved from, and stay valid
    // only while m_data is not modified.
    m_begin = reinterpret_cast<const std::uint8_t*>(m_data.constData());
    m_p = m_begin;
    m_end = m_begin + m_data.size();
    // Bounds the values a stream can demand beyond what its bytes justify (see chargeValues); 100
    // bytes of data give a budget of 65636.
    m_valueBudget = m_data.size() + 65536;

    if (m_data.isEmpty())
        fail("the data is empty, not a typedstream", 0);
    const std::uint8_t version = readByte();
    if (version != 4)
        fail("streamer version " + std::to_string(version) + " is not supported (only 4): not a typedstream",
             0);
    const qint64 lengthAt = offset();
    if (readInteger() != 11)
        fail("the signature length is not 11: not a typedstream", lengthAt);
    const qint64 signatureAt = offset();
    if (m_end - m_p < 11)
        fail("the data ends inside the signature", signatureAt);
    // The spelling of the signature tells the byte order. It must be settled before the system
    // version is read, as that may be a multi-byte integer.
    if (std::memcmp(m_p, "streamtyped", 11) == 0)
        m_bigEndian = false;
    else if (std::memcmp(m_p, "typedstream", 11) == 0)
        m_bigEndian = true;
    else
        fail("unknown signature: not a typedstream", signatureAt);
    m_p += 11;
    m_systemVersion = readInteger();
    // A document has about one entry per 20 bytes; growing the table from there copies little.
    m_entries.reserve(static_cast<std::size_t>(m_data.size() / 16 + 16));
}

// Makes bytes from the stream fit for an error message: the length is bounded, and anything
// outside printable ASCII is escaped, so the byte 0x0a becomes \x0a. An ellipsis marks that
// something was left out.
std::string Unarchiver::excerpt(std::string_view value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    const std::size_t shown = std::min(value.size(), kExcerptBytes);
    text.reserve(shown + 4);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<std::uint8_t>(value[i]);
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 15];
        }
    }
    if (value.size() > shown)
        text += "\u2026";
    return text;
}

void Unarchiver::fail(const std::string& problem, qint64 at) const
{
    // An at of -2 stands for the current position; callers that have already consumed bytes pass
    // the offset where the faulty item began. Because this throws, code after a check can rely on
    // the check having passed.
    throw ArchiveError(problem, at == -2 ? offset() : at);
}

void Unarchiver::failCutShort() const
{
    fail("the data ends early (cut short)");
}

// Finishes an integer whose head byte has been consumed. A head that is no tag is itself the
// value, as a signed byte: 0x05 is 5 and 0xff is -1. Otherwise the tag says whether 2, 4 or 8
// bytes follow.
std::int64_t Unarchiver::readLongIntegerAfter(std::uint8_t head, qint64 at)
{
    int size;
    switch (head) {
    case kTagInt16:
        size = 2;
        break;
    case kTagInt32:
        size = 4;
        break;
    case kTagInt64:
        size = 8;
        break;
    default:
        if (isTag(head))
            fail("expected an integer, found the tag " + hexByte(head), at);
        return static_cast<std::int8_t>(head);
    }
    if (m_end - m_p < size)
        fail("the data ends inside a " + std::to_string(size) + "-byte integer", at);
    const std::uint64_t u = unsignedFrom(m_p, size, m_bigEndian);
    m_p += size;
    // Narrowing to the width read before widening restores the sign: the big-endian bytes 0xff
    // 0x38 give -200, not 65336.
    switch (size) {
    case 2:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
    case 4:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
    default:
        return static_cast<std::int64_t>(u);
    }
}

// These values have no tag, so 0x85 is data here and not nil. Only c is sign-extended: 0xff gives
// -1 for c and 255 for C.
std::int64_t Unarchiver::readByteValue(char code)
{
    const qint64 at = offset();
    const std::uint8_t b = readByte();
    if (code == 'B' && b > 1)
        fail("a bool byte " + hexByte(b) + " that is neither 0 nor 1", at);
    return code == 'c' ? static_cast<std::int8_t>(b) : b;
}

double Unarchiver::readRealValue(bool isFloat)
{
    const qint64 at = offset();
    const std::uint8_t head = readByte();
    // A number without the real tag is stored as an integer, so the byte 0x05 alone reads as 5.0.
    // This is why parseType counts only one byte as the minimum for f and d.
    if (head != kTagReal)
        return static_cast<double>(readIntegerAfter(head, at));
    const int size = isFloat ? 4 : 8;
    if (m_end - m_p < size)
        fail("the data ends inside a real number", at);
    const std::uint64_t u = unsignedFrom(m_p, size, m_bigEndian);
    m_p += size;
    if (isFloat) {
        const auto bits = static_cast<std::uint32_t>(u);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// Reads a string that gets no number and so cannot be referred to later. nullopt means nil, which
// is distinct from an empty string of length 0. The view points into m_data and must not outlive
// it.
std::optional<std::string_view> Unarchiver::readUnsharedString()
{
    const qint64 at = offset();
    const std::uint8_t head = readByte();
    if (head == kTagNil)
        return std::nullopt;
    const std::int64_t length = readIntegerAfter(head, at);
    if (length < 0)
        fail("negative string length " + std::to_string(length), at);
    if (length > m_end - m_p)
        fail("string length " + std::to_string(length) + " exceeds the " + std::to_string(m_end - m_p) +
                 " bytes left",
             at);
    const std::string_view s(reinterpret_cast<const char*>(m_p), static_cast<std::size_t>(length));
    m_p += length;
    return s;
}

// Returns an index into m_strings, or -1 for nil. A new string takes the next index, and later
// occurrences refer to it. The numbering is separate from that of m_entries, though both use the
// same bias: here the byte 0x93 (-109) names string 1.
int Unarchiver::readSharedString()
{
    const qint64 at = offset();
    const std::uint8_t head = readByte();
    if (head == kTagNil)
        return -1;
    if (head == kTagNew) {
        const auto s = readUnsharedString();
        if (!s)
            fail("a new shared string without contents (nil)", at);
        m_strings.push_back(*s);
        return static_cast<int>(m_strings.size() - 1);
    }
    const std::int64_t index = referenceIndex(readIntegerAfter(head, at));
    if (index < 0 || index >= static_cast<std::int64_t>(m_strings.size()))
        fail("reference to shared string " + std::to_string(index) + ", but only " +
                 std::to_string(m_strings.size()) + " are known",
             at);
    return static_cast<int>(index);
}

// Consumes the type string of the next group and requires an exact match, so a reader out of step
// with the stream fails here, before it misreads values.
std::string_view Unarchiver::readTypeStringSlow(std::string_view expected)
{
    const qint64 at = offset();
    // Without this test the end marker would be reported as an unexpected tag; it only makes the
    // message clearer and consumes nothing.
    if (m_p != m_end && *m_p == kTagEnd)
        fail("the object ends where a group of type " + describeType(expected) + " was expected", at);
    const int index = readSharedString();
    if (index < 0)
        fail("nil where a type string was expected", at);
    const std::string_view found = m_strings[static_cast<std::size_t>(index)];
    if (found != expected)
        fail("expected a group of type " + describeType(expected) + ", found type " + describeType(found),
             at);
    return found;
}

// Returns the index of the text in m_strings, or -1 for nil. A C string takes a number in
// m_entries, while its text is a shared string that may itself be new or a reference.
int Unarchiver::readCString()
{
    const qint64 at = offset();
    const std::uint8_t head = readByte();
    if (head == kTagNil)
        return -1;
    if (head == kTagNew) {
        // extra stays -1 until the contents are known and then holds their index in m_strings,
        // which is what a later reference to this entry returns.
        m_entries.push_back(Entry{Entry::Kind::CString, -1, nullptr});
        const std::size_t entry = m_entries.size() - 1;
        const int contents = readSharedString();
        if (contents < 0)
            fail("a new C string without contents (nil)", at);
        m_entries[entry].extra = contents;
        return contents;
    }
    const std::int64_t index = referenceIndex(readIntegerAfter(head, at));
    if (index < 0 || index >= static_cast<std::int64_t>(m_entries.size()))
        fail("reference to entry " + std::to_string(index) + ", but only " +
                 std::to_string(m_entries.size()) + " are known",
             at);
    const Entry& e = m_entries[static_cast<std::size_t>(index)];
    if (e.kind != Entry::Kind::CString || e.extra < 0)
        fail("reference to entry " + std::to_string(index) + ", which is not a C string", at);
    return e.extra;
}

// Reads nil, a reference, or a run of new classes from the most derived towards the base. They are
// numbered as they appear but linked only after the loop, because a class precedes its superclass
// in the stream.
const ArchivedClass* Unarchiver::readClass()
{
    qint64 at = offset();
    std::uint8_t head = readByte();
    if (head == kTagNil)
        return nullptr;
    // Captures head and at by reference, since the loop below changes both before calling this.
    // limit is the first entry number that is refused.
    const auto referencedClass = [&](std::size_t limit) -> const ArchivedClass* {
        const std::int64_t index = referenceIndex(readIntegerAfter(head, at));
        if (index < 0 || index >= static_cast<std::int64_t>(m_entries.size()))
            fail("reference to entry " + std::to_string(index) + ", but only " +
                     std::to_string(m_entries.size()) + " are known",
                 at);
        const Entry& e = m_entries[static_cast<std::size_t>(index)];
        if (e.kind != Entry::Kind::Class)
            fail("reference to entry " + std::to_string(index) + ", which is not a class", at);
        // A chain that began at entry 5 may end only in a class numbered below 5. Linking it to
        // one of its own classes would form a loop, and a walk along superclass would not end.
        if (static_cast<std::size_t>(index) >= limit)
            fail("a class chain that refers back into itself", at);
        return e.archivedClass();
    };
    if (head != kTagNew)
        return referencedClass(m_entries.size());

    // A chain, most derived first, ending with nil or a class known before this chain began.
    const std::size_t chainStart = m_entries.size();
    std::vector<ArchivedClass*> chain;
    const ArchivedClass* root = nullptr;
    for (;;) {
        // The store must keep its objects in place, because pointers to them are held in m_entries
        // and in the chain.
        ArchivedClass& c = m_classStore.make();
        c.id = static_cast<int>(m_entries.size());
        // The entry is made before the superclass is read, so that numbers follow stream order. -2
        // means that no decoder has been looked up for this class yet; readObjectContents fills it
        // in.
        m_entries.push_back(Entry{Entry::Kind::Class, -2, &c});
        const qint64 nameAt = offset();
        const int name = readSharedString();
        if (name < 0)
            fail("nil where a class name was expected", nameAt);
        c.name = std::string(m_strings[static_cast<std::size_t>(name)]);
        c.version = readInteger();
        bool known = false;
        for (const auto& v : m_versions)
            known = known || v.first == c.name;
        // The first version met for a name is kept; a later class of the same name does not
        // replace it.
        if (!known)
            m_versions.emplace_back(c.name, c.version);
        chain.push_back(&c);
        if (chain.size() > static_cast<std::size_t>(kMaxDepth))
            fail("a class chain longer than " + std::to_string(kMaxDepth) + " classes", at);
        at = offset();
        head = readByte();
        if (head == kTagNew)
            continue;
        if (head != kTagNil)
            root = referencedClass(chainStart);
        break;
    }
    // The loop above bounds only the new classes. Adding the depth of the known class they end in
    // stops a chain from growing step by step: 150 known and 51 new classes are refused.
    std::size_t depth = 0;
    for (const ArchivedClass* c = root; c; c = c->superclass)
        ++depth;
    if (depth + chain.size() > static_cast<std::size_t>(kMaxDepth))
        fail("a class chain longer than " + std::to_string(kMaxDepth) + " classes", at);
    const ArchivedClass* super = root;
    // Runs from the base to the most derived class, because each takes its flags from the
    // superclass finished just before it. For NSMutableString, NSString, NSObject, isString is set
    // at NSString and inherited by NSMutableString.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        ArchivedClass* c = *it;
        c->superclass = super;
        c->isString = c->name == "NSString" || (super && super->isString);
        c->isDate = c->name == "NSDate" || (super && super->isDate);
        c->isArray = c->name == "NSArray" || (super && super->isArray);
        super = c;
    }
    return chain.front();
}

// Returns nullptr for nil; otherwise *reference tells a reference from a new object. A reference
// may name an object still being read, whose complete is false, so the tree can contain cycles.
const ArchivedObject* Unarchiver::readObjectValue(bool* reference)
{
    const qint64 at = offset();
    const std::uint8_t head = readByte();
    *reference = false;
    if (head == kTagNil)
        return nullptr;
    if (head != kTagNew) {
        const std::int64_t index = referenceIndex(readIntegerAfter(head, at));
        if (index < 0 || index >= static_cast<std::int64_t>(m_entries.size()))
            fail("reference to object " + std::to_string(index) + ", but only " +
                     std::to_string(m_entries.size()) + " entries are known",
                 at);
        const Entry& e = m_entries[static_cast<std::size_t>(index)];
        if (e.kind != Entry::Kind::Object)
            fail("reference to entry " + std::to_string(index) + ", which is a " +
                     (e.kind == Entry::Kind::Class ? "class" : "C string") + ", where an object was expected",
                 at);
        *reference = true;
        return e.object();
    }
    DepthGuard guard(*this, at);
    ArchivedObject& object = m_objectStore.make();
    object.id = static_cast<int>(m_entries.size());
    object.offset = at;
    // Entered before its class and contents, because the object has the lower number and its
    // contents may refer back to it. When a stream starts with an NSString object, the object is
    // entry 0, NSString 1 and NSObject 2.
    m_entries.push_back(Entry{Entry::Kind::Object, 0, &object});
    const qint64 classAt = offset();
    object.archivedClass = readClass();
    if (!object.archivedClass)
        fail("an object with a nil class", classAt);
    readObjectContents(object);
    object.complete = true;
    return &object;
}

// Tries a registered decoder first, then the flags of the class chain, and otherwise keeps plain
// groups. Each route consumes the object's end marker.
void Unarchiver::readObjectContents(ArchivedObject& object)
{
    const ArchivedClass& cls = *object.archivedClass;
    int decoder = m_entries[static_cast<std::size_t>(cls.id)].extra;
    // The decoder's index, or -1 for none, is cached in the class's entry, so the search by name
    // runs once per entry. Only the exact name counts, not that of a superclass, and the last
    // match in m_decoders wins.
    if (decoder == -2) {
        decoder = -1;
        for (std::size_t i = 0; i < m_decoders.size(); ++i)
            if (m_decoders[i].first == cls.name)
                decoder = static_cast<int>(i);
        m_entries[static_cast<std::size_t>(cls.id)].extra = decoder;
    }
    if (decoder >= 0) {
        object.kind = ArchivedObject::Kind::Custom;
        // A deque: the decoder stays in place even if it registers further classes while it runs.
        m_decoders[static_cast<std::size_t>(decoder)].second(*this, object);
        // A decoder has to read everything its class wrote: a group left over is an error, whereas
        // the built-in kinds keep such groups.
        expectEnd(object);
        return;
    }
    if (cls.isString) {
        object.kind = ArchivedObject::Kind::String;
        readTypeString("+");
        const qint64 at = offset();
        const auto bytes = readUnsharedString();
        if (!bytes)
            fail("a text object (" + excerpt(cls.name) + ") with a nil string", at);
        const QByteArrayView view(bytes->data(), static_cast<qsizetype>(bytes->size()));
        // For bytes below 0x80 Latin-1 and UTF-8 give the same characters, so plain ASCII can skip
        // the decoder.
        if (isAscii(view)) {
            object.string = QString::fromLatin1(view);
        } else {
            object.string = m_utf8.decode(view);
        }
        if (m_utf8.hasError()) {
            // m_utf8 serves all texts, so its error is cleared before throwing; otherwise the next
            // text would look invalid too.
            m_utf8.resetState();
            fail("a text object (" + excerpt(cls.name) + ") that is not valid UTF-8", at);
        }
    } else if (cls.isDate) {
        object.kind = ArchivedObject::Kind::Date;
        readTypeString("d");
        object.date = readRealValue(false);
    } else if (cls.isArray) {
        object.kind = ArchivedObject::Kind::Array;
        readTypeString("i");
        const qint64 at = offset();
        const std::int64_t count = cutToType('i', readInteger());
        // Every element takes at least two bytes (type and value).
        if (count < 0 || count > (m_end - m_p) / 2)
            fail("element count " + std::to_string(count) + " of a list (" + excerpt(cls.name) +
                     ") is negative or exceeds the data left",
                 at);
        // This reference survives the nested reads: the object's parts are allocated once, and an
        // element that refers back to this list does not change it.
        std::vector<ArchivedObject::Element>& elements = object.mutableElements();
        // The check above bounds this allocation: with 9 bytes left, a count of at most 4 is
        // accepted.
        elements.reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            readTypeString("@");
            bool reference = false;
            const ArchivedObject* element = readObjectValue(&reference);
            elements.push_back({element, reference});
        }
    } else {
        object.kind = ArchivedObject::Kind::Generic;
    }
    // Foundation's classes may be subclassed: whatever a subclass wrote after its base's part is kept.
    readGroupsUntilEnd(object);
}

void Unarchiver::expectEnd(const ArchivedObject& object)
{
    const qint64 at = offset();
    if (m_p == m_end)
        fail("the data ends inside object " + std::to_string(object.id) + " (" + excerpt(object.className()) +
                 ")",
             at);
    const std::uint8_t b = *m_p++;
    if (b != kTagEnd)
        fail("expected the end of object " + std::to_string(object.id) + " (" + excerpt(object.className()) +
                 "), found " + hexByte(b),
             at);
}

// Nested objects consume their own end markers, so a marker seen between groups belongs to this
// object.
void Unarchiver::readGroupsUntilEnd(ArchivedObject& object)
{
    for (;;) {
        if (m_p == m_end)
            fail("the data ends inside object " + std::to_string(object.id) + " (" +
                 excerpt(object.className()) + "), cut short");
        if (*m_p == kTagEnd) {
            ++m_p;
            return;
        }
        object.mutableContents().push_back(readGroup());
    }
}

// Call this before making room for the values. The byte checks cannot stop values that take no
// bytes: [2000000000!] needs 0 bytes but far exceeds the budget of a small stream. The budget
// covers the whole stream and is not given back.
void Unarchiver::chargeValues(std::int64_t count)
{
    m_valueBudget -= count;
    if (m_valueBudget < 0)
        fail("more values than the data can hold (values that take no bytes)");
}

ArchivedGroup Unarchiver::readGroup()
{
    ArchivedGroup group;
    group.offset = offset();
    const int index = readSharedString();
    if (index < 0)
        fail("nil where a type string was expected", group.offset);
    // The reference stays valid although nested objects may parse further types and grow m_types:
    // the slots hold pointers, and a filled slot is not replaced.
    const ParsedType& type = parsedType(index, group.offset);
    group.types = std::string(m_strings[static_cast<std::size_t>(index)]);
    chargeValues(static_cast<std::int64_t>(type.nodes.size()));
    group.values.resize(type.nodes.size());
    for (std::size_t i = 0; i < type.nodes.size(); ++i)
        readValue(type.nodes[i], group.values[i]);
    return group;
}

// Parses a type string on first use and caches it under its index in m_strings; the cache is first
// grown to match strings read since. One string may hold several types in a row: i@ gives two
// nodes.
const Unarchiver::ParsedType& Unarchiver::parsedType(int sharedString, qint64 at)
{
    if (m_types.size() < m_strings.size())
        m_types.resize(m_strings.size());
    auto& slot = m_types[static_cast<std::size_t>(sharedString)];
    if (!slot) {
        auto parsed = std::make_unique<ParsedType>();
        const std::string_view text = m_strings[static_cast<std::size_t>(sharedString)];
        if (text.empty())
            fail("an empty type string", at);
        std::size_t pos = 0;
        while (pos < text.size()) {
            parsed->nodes.emplace_back();
            parseType(text, pos, parsed->nodes.back(), 0, at);
        }
        slot = std::move(parsed);
    }
    return *slot;
}

// Parses one type and leaves pos just behind it. minBytes becomes the least the value can occupy,
// which lets readValue refuse an array before making room for it: in [12{p=ss}] the struct needs 2
// bytes and the array 24.
void Unarchiver::parseType(std::string_view text, std::size_t& pos, TypeNode& node, int depth, qint64 at)
{
    if (depth > kMaxDepth)
        fail("a type string nested deeper than " + std::to_string(kMaxDepth) + " levels", at);
    if (pos >= text.size())
        fail("the type string " + describeType(text) + " ends early", at);
    const char c = text[pos++];
    node.code = c;
    if (isIntegerCode(c)) {
        node.minBytes = 1;
        return;
    }
    switch (c) {
    case 'f':
    case 'd':
    case '+':
    case '*':
    case '%':
    case ':':
    case '@':
    case '#':
        node.minBytes = 1;
        return;
    case '!':
        node.minBytes = 0;
        return;
    case '[': {
        std::int64_t count = 0;
        const std::size_t digitsAt = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            count = count * 10 + (text[pos++] - '0');
            // Tested after each digit, so count cannot overflow however many digits follow.
            if (count > std::numeric_limits<std::int32_t>::max())
                fail("an array length in the type string " + describeType(text) + " is too large", at);
        }
        if (pos == digitsAt)
            fail("an array without a length in the type string " + describeType(text), at);
        node.count = count;
        node.fields.emplace_back();
        parseType(text, pos, node.fields.back(), depth + 1, at);
        if (pos >= text.size() || text[pos] != ']')
            fail("an unterminated array in the type string " + describeType(text), at);
        ++pos;
        node.minBytes = saturatingMul(count, node.fields.back().minBytes);
        return;
    }
    case '{': {
        // The name is skipped because only the fields decide how the value is read.
        while (pos < text.size() && text[pos] != '=' && text[pos] != '}')
            ++pos;
        if (pos >= text.size() || text[pos] != '=')
            fail("a struct without '=' in the type string " + describeType(text), at);
        ++pos;
        node.minBytes = 0;
        for (;;) {
            if (pos >= text.size())
                fail("an unterminated struct in the type string " + describeType(text), at);
            if (text[pos] == '}') {
                ++pos;
                return;
            }
            node.fields.emplace_back();
            parseType(text, pos, node.fields.back(), depth + 1, at);
            node.minBytes = saturatingAdd(node.minBytes, node.fields.back().minBytes);
        }
    }
    default:
        fail("unknown type code '" + excerpt(std::string_view(&c, 1)) + "' in the type string " +
                 describeType(text),
             at);
    }
}

// Fills value, which arrives default-constructed, from the cursor; fields that the type does not
// use keep their defaults.
void Unarchiver::readValue(const TypeNode& type, ArchivedValue& value)
{
    using Kind = ArchivedValue::Kind;
    const qint64 at = offset();
    switch (type.code) {
    case 'c':
    case 'C':
    case 'B':
        value.kind = Kind::Byte;
        value.integer = readByteValue(type.code);
        return;
    case 's':
    case 'i':
    case 'l':
    case 'q':
        value.kind = Kind::Integer;
        value.integer = cutToType(type.code, readInteger());
        return;
    case 'S':
    case 'I':
    case 'L':
    case 'Q':
        value.kind = Kind::Unsigned;
        // The cast turns the signed bits back into the unsigned value: a Q read as -1 becomes
        // 18446744073709551615.
        value.unsignedInteger = static_cast<std::uint64_t>(cutToType(type.code, readInteger()));
        return;
    case 'f':
    case 'd':
        value.kind = Kind::Real;
        value.real = readRealValue(type.code == 'f');
        return;
    case '+': {
        const auto s = readUnsharedString();
        value.kind = s ? Kind::Text : Kind::Nil;
        if (s)
            value.bytes = std::string(*s);
        return;
    }
    case '*': {
        // Both facts must be taken before readCString runs, since it consumes the head byte and
        // adds the entry. A new C string gets exactly the number that the table size shows now.
        const bool isNew = peekByte() == kTagNew;
        const std::size_t entry = m_entries.size();
        const int s = readCString();
        value.kind = s < 0 ? Kind::Nil : Kind::CString;
        if (s >= 0) {
            value.bytes = std::string(m_strings[static_cast<std::size_t>(s)]);
            value.reference = !isNew;
            value.id = isNew ? static_cast<int>(entry) : -1;
        }
        return;
    }
    case '%':
    case ':': {
        // These strings have a number in m_strings but no entry in m_entries, so id stays -1.
        const int s = readSharedString();
        value.kind = s < 0 ? Kind::Nil : Kind::Text;
        if (s >= 0)
            value.bytes = std::string(m_strings[static_cast<std::size_t>(s)]);
        return;
    }
    case '@': {
        bool reference = false;
        value.object = readObjectValue(&reference);
        value.kind = value.object ? Kind::Object : Kind::Nil;
        value.reference = reference;
        return;
    }
    case '#': {
        const bool isNew = peekByte() == kTagNew;
        value.archivedClass = readClass();
        value.kind = value.archivedClass ? Kind::Class : Kind::Nil;
        value.reference = !isNew;
        return;
    }
    case '!':
        value.kind = Kind::Ignored;
        return;
    case '[': {
        const TypeNode& element = type.fields.front();
        // Byte arrays stand raw in the stream and are copied as one block, without a nesting level
        // or a charge to the budget. Arrays of B are read item by item, which checks that each is
        // 0 or 1.
        if (element.code == 'c' || element.code == 'C') {
            if (type.count > m_end - m_p)
                fail("a byte array of " + std::to_string(type.count) + " bytes exceeds the data left", at);
            value.kind = Kind::Bytes;
            value.bytes.assign(reinterpret_cast<const char*>(m_p), static_cast<std::size_t>(type.count));
            m_p += type.count;
            return;
        }
        // Refuses an impossible length before the allocation below; items that can take no bytes
        // pass this test and are caught by chargeValues.
        if (type.minBytes > m_end - m_p)
            fail("an array of " + std::to_string(type.count) + " values exceeds the data left", at);
        DepthGuard guard(*this, at);
        chargeValues(type.count);
        value.kind = Kind::Array;
        value.items.resize(static_cast<std::size_t>(type.count));
        for (auto& item : value.items)
            readValue(element, item);
        return;
    }
    case '{': {
        DepthGuard guard(*this, at);
        chargeValues(static_cast<std::int64_t>(type.fields.size()));
        value.kind = Kind::Struct;
        value.items.resize(type.fields.size());
        for (std::size_t i = 0; i < type.fields.size(); ++i)
            readValue(type.fields[i], value.items[i]);
        return;
    }
    // parseType lets through only the codes handled above, so a parsed type does not get here.
    default:
        fail("unknown type code", at);
    }
}

// Requires the next group to be a single object; nullptr means nil. The object belongs to this
// Unarchiver's store, so the caller must not delete it.
const ArchivedObject* Unarchiver::decodeObject()
{
    readTypeString("@");
    bool reference = false;
    return readObjectValue(&reference);
}

std::int64_t Unarchiver::decodeValueOfObjCType(std::string_view type)
{
    // An unsuitable type is the caller's mistake, hence invalid_argument with nothing consumed; a
    // mismatch in the stream throws ArchiveError instead.
    if (type.size() != 1 || !isIntegerCode(type[0]))
        throw std::invalid_argument("Unarchiver: not an integer type code: " + std::string(type));
    readTypeString(type);
    const char code = type[0];
    if (code == 'c' || code == 'C' || code == 'B')
        return readByteValue(code);
    return cutToType(code, readInteger());
}

double Unarchiver::decodeReal(std::string_view type)
{
    if (type != "d" && type != "f")
        throw std::invalid_argument("Unarchiver: not a real type code: " + std::string(type));
    // d and f are not interchangeable: the type string in the stream must equal the one asked for,
    // even when the number itself is stored as an integer.
    readTypeString(type);
    return readRealValue(type == "f");
}

// Knows only the classes read so far, so a name that gives nullopt now may have a version later.
std::optional<std::int64_t> Unarchiver::versionForClassName(std::string_view name) const
{
    for (const auto& [known, version] : m_versions)
        if (known == name)
            return version;
    return std::nullopt;
}

std::vector<ArchivedGroup> Unarchiver::decodeRemainingGroups()
{
    // A group begins with a type string, so a non-empty m_strings shows that groups were read
    // before. In that case reaching the end is no error, and the result is an empty list.
    if (m_p == m_end && m_strings.empty())
        fail("no groups after the header");
    std::vector<ArchivedGroup> groups;
    while (m_p != m_end) {
        if (*m_p == kTagEnd)
            fail("an end-of-object marker outside any object");
        groups.push_back(readGroup());
    }
    return groups;
}
