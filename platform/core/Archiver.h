#pragma once

#include "platform/core/Date.h"
#include "platform/core/TypedStream.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Writes a typedstream the way the Mac's non-keyed archiver does, byte for byte: little-endian
// ("streamtyped", system version 1000), one group per encode call, shared strings, classes and objects
// written once and referenced afterwards. Owns the growing output buffer.
//
// Objects are written by identity: encodeObject() with an identity already written emits a reference.
// Texts and dates are values here, so each occurrence is a new object.
class Archiver
{
public:
    // Starts the stream (writes the header). `expectedSize` reserves the buffer.
    explicit Archiver(qsizetype expectedSize = 256);

    // One group of an integer type code ("c", "C", "s", "S", "i", "I", "l", "L", "q", "Q"): the value's
    // low bits for the type's width, written as the stream writes integers.
    void encodeValueOfObjCType(std::string_view type, std::int64_t value);
    // One group of type "d" or "f".
    void encodeReal(std::string_view type, double value);

    // One "@" group holding nil.
    void encodeNilObject();
    // One "@" group holding a new NSString (or subclass) object with the text as UTF-8.
    void encodeString(const QString& text, const ArchiveClass& cls = foundation::NSString);
    // One "@" group holding a new NSDate object.
    void encodeDate(Date date, const ArchiveClass& cls = foundation::NSDate);
    // One "@" group holding an object of class `cls`: a reference when `identity` was written before,
    // else a new object whose contents `encodeContents()` writes (it calls this archiver's encode
    // functions, as encodeWithCoder: does).
    template <class F> void encodeObject(const void* identity, const ArchiveClass& cls, F&& encodeContents)
    {
        writeTypeString("@");
        if (writeReferenceOrBegin(identity, cls))
            return;
        std::forward<F>(encodeContents)();
        writeByte(typedstream::kTagEnd);
    }
    // One "@" group holding an NSArray-family list: a count, then one "@" group per element, each
    // written by `encodeElement(index)`.
    template <class F>
    void encodeArray(const void* identity, std::int64_t count, F&& encodeElement,
                     const ArchiveClass& cls = foundation::NSMutableArray)
    {
        encodeObject(identity, cls, [&] {
            encodeValueOfObjCType("i", count);
            for (std::int64_t i = 0; i < count; ++i)
                encodeElement(i);
        });
    }

    qsizetype size() const { return static_cast<qsizetype>(m_out.size()); }
    QByteArray data() const { return QByteArray(m_out.data(), static_cast<qsizetype>(m_out.size())); }

private:
    void writeByte(std::uint8_t b) { m_out.push_back(static_cast<char>(b)); }
    void writeBytes(const char* data, std::size_t size) { m_out.append(data, size); }
    void writeInteger(std::int64_t value);
    void writeRealValue(double value, bool isFloat);
    void writeReference(int index)
    {
        writeInteger(static_cast<std::int64_t>(index) - typedstream::kReferenceBias);
    }
    void writeSharedString(std::string_view text);
    void writeTypeString(std::string_view type) { writeSharedString(type); }
    void writeClass(const ArchiveClass* cls);
    // Writes the reference and returns true when `identity` is known; else starts a new object.
    bool writeReferenceOrBegin(const void* identity, const ArchiveClass& cls);
    int newObjectEntry() { return m_objectCount++; }

    std::string m_out;
    // Both tables are small in practice (type strings and class names), so a linear search wins.
    std::vector<std::pair<std::string, int>> m_sharedStrings;
    std::array<int, 256> m_singleCharStrings; // index of each one-character string, -1 before it is written
    std::vector<std::pair<std::string_view, int>> m_classes;
    // Objects written so far, by identity: open addressing on the pointer, no allocation per object.
    class IdentityTable
    {
    public:
        // The index recorded for `identity`, or records `index` for it and returns -1.
        int findOrInsert(const void* identity, int index);

    private:
        void grow();
        std::size_t slotOf(const void* identity) const;
        std::vector<std::pair<const void*, int>> m_slots = std::vector<std::pair<const void*, int>>(64);
        int m_shift = 64 - 6; // 64 slots
        std::size_t m_count = 0;
    };
    IdentityTable m_objects;
    int m_objectCount = 0;
};
