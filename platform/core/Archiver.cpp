/*
 * Builds the stream front to back in one buffer; bytes already written are never changed. Every
 * encode call writes a type string and then its value, and objects nest by running the caller's
 * callback between their class and the end tag. Shared strings are numbered in one sequence,
 * classes and objects together in another, both in order of first appearance. References are those
 * numbers, so changing the order of writes or skipping a number shifts every later reference.
 */
#include "platform/core/Archiver.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace typedstream;

namespace {

constexpr char kHeader[] = "\x04\x0bstreamtyped\x81\xe8\x03";

// Bits of the type code's value: the stream keeps only as many as the type holds.
int integerWidth(std::string_view type)
{
    if (type.size() == 1) {
        switch (type[0]) {
        case 'c':
        case 'C':
        case 'B':
            return 8;
        case 's':
        case 'S':
            return 16;
        case 'i':
        case 'I':
        // A long counts as 32 bits in the stream, whatever its size on the platform.
        case 'l':
        case 'L':
            return 32;
        case 'q':
        case 'Q':
            return 64;
        default:
            break;
        }
    }
    throw std::invalid_argument("Archiver: not an integer type code: " + std::string(type));
}

} // namespace

Archiver::Archiver(qsizetype expectedSize)
{
    m_out.reserve(static_cast<std::size_t>(std::max<qsizetype>(expectedSize, 64)));
    m_singleCharStrings.fill(-1);
    // The minus one leaves out the literal's terminating zero, which is not part of the header.
    writeBytes(kHeader, sizeof kHeader - 1);
}

// Picks the shortest form that holds the value, low byte first. One byte serves -110 to 127; since
// -110 is 0x92, the bytes 0x80 to 0x91 never stand for a one-byte value. 200 therefore needs the
// 16-bit form: its tag, then C8 00.
void Archiver::writeInteger(std::int64_t v)
{
    if (v >= -110 && v <= 127) {
        writeByte(static_cast<std::uint8_t>(v));
    } else if (v >= -32767 && v <= 32767) {
        const auto u = static_cast<std::uint16_t>(v);
        const char bytes[3] = {static_cast<char>(kTagInt16), static_cast<char>(u), static_cast<char>(u >> 8)};
        writeBytes(bytes, 3);
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
        const auto u = static_cast<std::uint32_t>(v);
        const char bytes[5] = {static_cast<char>(kTagInt32), static_cast<char>(u), static_cast<char>(u >> 8),
                               static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
        writeBytes(bytes, 5);
    } else {
        auto u = static_cast<std::uint64_t>(v);
        char bytes[9];
        bytes[0] = static_cast<char>(kTagInt64);
        for (int i = 1; i <= 8; ++i, u >>= 8)
            bytes[i] = static_cast<char>(u);
        writeBytes(bytes, 9);
    }
}

void Archiver::writeRealValue(double value, bool isFloat)
{
    // Integral values that a float holds exactly take the integer form, as Foundation writes them.
    if (std::isfinite(value) && value == std::floor(value) && value >= -2147483646.0 &&
        value < 2147483646.0 && static_cast<double>(static_cast<float>(value)) == value) {
        writeInteger(static_cast<std::int64_t>(value));
        return;
    }
    writeByte(kTagReal);
    if (isFloat) {
        const float f = static_cast<float>(value);
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        for (int i = 0; i < 4; ++i, u >>= 8)
            writeByte(static_cast<std::uint8_t>(u));
    } else {
        std::uint64_t u;
        std::memcpy(&u, &value, 8);
        for (int i = 0; i < 8; ++i, u >>= 8)
            writeByte(static_cast<std::uint8_t>(u));
    }
}

// Both lookups share one numbering. A one-character string is also appended to m_sharedStrings,
// because its position there is its number: after "@" (0) and a class name (1), a first "i" gets
// 2.
void Archiver::writeSharedString(std::string_view text)
{
    // One-character strings (the type codes of nearly every group) are looked up directly.
    if (text.size() == 1) {
        int& index = m_singleCharStrings[static_cast<unsigned char>(text[0])];
        if (index >= 0) {
            writeReference(index);
            return;
        }
        index = static_cast<int>(m_sharedStrings.size());
    } else {
        for (const auto& [known, index] : m_sharedStrings) {
            if (known == text) {
                writeReference(index);
                return;
            }
        }
    }
    m_sharedStrings.emplace_back(std::string(text), static_cast<int>(m_sharedStrings.size()));
    writeByte(kTagNew);
    writeInteger(static_cast<std::int64_t>(text.size()));
    writeBytes(text.data(), text.size());
}

// A class met for the first time writes its name and version, then goes on to its superclass. A
// known class ends the chain by its reference alone, without the nil. The table keeps a view of
// the name, so that text must outlive the archiver.
void Archiver::writeClass(const ArchiveClass* cls)
{
    // Most derived first; the chain ends with nil or with a class already written.
    for (; cls; cls = cls->superclass) {
        for (const auto& [name, index] : m_classes) {
            if (name == cls->name) {
                writeReference(index);
                return;
            }
        }
        writeByte(kTagNew);
        // Classes draw from the same counter as objects, so each new class moves the numbers of
        // the objects after it.
        m_classes.emplace_back(cls->name, newObjectEntry());
        writeSharedString(cls->name);
        writeInteger(cls->version);
    }
    writeByte(kTagNil);
}

// The object is recorded before its contents are written, so one that refers back to itself gets a
// reference and does not recurse forever. Addresses stand for objects until the archiver is done:
// if one were freed and its address reused, the new object would be taken for the old.
bool Archiver::writeReferenceOrBegin(const void* identity, const ArchiveClass& cls)
{
    if (identity) {
        // Records the number that newObjectEntry() hands out below; nothing may draw a number in
        // between.
        const int known = m_objects.findOrInsert(identity, m_objectCount);
        if (known >= 0) {
            writeReference(known);
            return true;
        }
    }
    writeByte(kTagNew);
    newObjectEntry();
    writeClass(&cls);
    return false;
}

// A null pointer marks a free slot, which is why the caller keeps null identities out. The table
// stays at most half full, so the probe always meets a free slot: the 33rd entry in 64 slots makes
// it grow.
int Archiver::IdentityTable::findOrInsert(const void* identity, int index)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = slotOf(identity);
    for (;; i = (i + 1) & mask) {
        if (m_slots[i].first == identity)
            return m_slots[i].second;
        if (!m_slots[i].first)
            break;
    }
    m_slots[i] = {identity, index};
    if (++m_count * 2 > m_slots.size())
        grow();
    return -1;
}

std::size_t Archiver::IdentityTable::slotOf(const void* identity) const
{
    // Fibonacci hashing: the product's top bits spread the aligned pointers over the table.
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(identity) * 0x9E3779B97F4A7C15ull) >>
                                    m_shift);
}

void Archiver::IdentityTable::grow()
{
    std::vector<std::pair<const void*, int>> old(m_slots.size() * 2);
    old.swap(m_slots);
    // Twice the slots need one more bit of the hash: 64 slots use a shift of 58, 128 use 57.
    --m_shift;
    const std::size_t mask = m_slots.size() - 1;
    for (const auto& slot : old) {
        if (!slot.first)
            continue;
        std::size_t i = slotOf(slot.first);
        // Old entries are all different, so it is enough to look for a free slot.
        while (m_slots[i].first)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void Archiver::encodeValueOfObjCType(std::string_view type, std::int64_t value)
{
    // Looked up first, so an unknown type code throws before anything is written.
    const int width = integerWidth(type);
    writeTypeString(type);
    // Eight-bit values are one raw byte with no tag: 200 is just C8 here.
    if (width == 8) {
        writeByte(static_cast<std::uint8_t>(value));
        return;
    }
    // The stream holds the signed value of the type's width; unsigned values are reinterpreted.
    std::int64_t v = value;
    // 40000 under "S" becomes -25536 and so fits the 16-bit form.
    if (width == 16)
        v = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    else if (width == 32)
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    writeInteger(v);
}

void Archiver::encodeReal(std::string_view type, double value)
{
    if (type != "d" && type != "f")
        throw std::invalid_argument("Archiver: not a real type code: " + std::string(type));
    writeTypeString(type);
    writeRealValue(value, type == "f");
}

void Archiver::encodeNilObject()
{
    writeTypeString("@");
    writeByte(kTagNil);
}

void Archiver::encodeString(const QString& text, const ArchiveClass& cls)
{
    encodeObject(nullptr, cls, [&] {
        writeTypeString("+");
        // Most texts are ASCII: written straight into the buffer, without a UTF-8 copy.
        const QChar* units = text.constData();
        const qsizetype size = text.size();
        // Combining all units with OR shows in one test whether any is 0x80 or above. An empty
        // text passes as ASCII and writes only the length 0.
        char16_t any = 0;
        for (qsizetype i = 0; i < size; ++i)
            any |= units[i].unicode();
        if (any < 0x80) {
            writeInteger(size);
            const std::size_t at = m_out.size();
            m_out.resize(at + static_cast<std::size_t>(size));
            char* to = m_out.data() + at;
            for (qsizetype i = 0; i < size; ++i)
                to[i] = static_cast<char>(units[i].unicode());
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        // The length counts UTF-8 bytes, not characters: "é" counts as 2.
        writeInteger(utf8.size());
        writeBytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    });
}

void Archiver::encodeDate(Date date, const ArchiveClass& cls)
{
    encodeObject(nullptr, cls, [&] { encodeReal("d", date.timeIntervalSinceReferenceDate()); });
}
