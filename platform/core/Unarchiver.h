#pragma once

#include "platform/core/ArchiveError.h"
#include "platform/core/TypedStream.h"

#include <QByteArray>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reads a typedstream of either byte order, as the Mac's non-keyed unarchiver does, treating the bytes
// as untrusted: anything malformed, cut short or hostile throws ArchiveError with the byte offset, and
// no length is trusted beyond the bytes left, nesting is limited and nothing is decoded twice.
//
// Two ways to use it:
// - as the coder handed to a class's decoder (decodeObject, decodeValueOfObjCType, versionForClassName),
//   with the application's classes taught by registerClass;
// - as a walker over any well-formed stream (decodeRemainingGroups), unknown classes included, whose
//   contents are kept as generic groups.
//
// Owns a copy of the data (implicitly shared) and every object and class it has read; pointers it hands
// out stay valid for its lifetime.
class Unarchiver
{
public:
    // Reads the header; throws ArchiveError when it is not a typedstream header.
    explicit Unarchiver(QByteArray data);
    Unarchiver(const Unarchiver&) = delete;
    Unarchiver& operator=(const Unarchiver&) = delete;

    typedstream::ByteOrder byteOrder() const
    {
        return m_bigEndian ? typedstream::ByteOrder::Big : typedstream::ByteOrder::Little;
    }
    int streamerVersion() const { return 4; }
    std::int64_t systemVersion() const { return m_systemVersion; }

    // Teaches the reader class `name`: a new object whose most derived class is `name` is made by
    // `init(*this)` (its initWithCoder:), which must return std::shared_ptr<T>; the object then holds it
    // (ArchivedObject::customAs<T>()). Its end marker must follow what `init` read.
    template <class T, class F> void registerClass(std::string name, F init)
    {
        m_decoders.emplace_back(std::move(name),
                                [init = std::move(init)](Unarchiver& coder, ArchivedObject& object) {
                                    std::shared_ptr<T> made = init(coder);
                                    object.custom = std::move(made);
                                    object.customType = &typeid(T);
                                });
    }

    // One "@" group: the object, nullptr for nil. A reference gives the object read before (which may
    // still be incomplete when the reference points back into an object being read).
    const ArchivedObject* decodeObject();
    // One group of an integer type code: the value cut to the type's width, sign-extended for the signed
    // codes, zero-extended for the unsigned ones ("Q" gives the bit pattern).
    std::int64_t decodeValueOfObjCType(std::string_view type);
    // One group of type "d" or "f".
    double decodeReal(std::string_view type);
    // The version the stream recorded for a class name (reads nothing from the stream).
    std::optional<std::int64_t> versionForClassName(std::string_view name) const;
    // Every class name with its version, in order of first appearance.
    const std::vector<std::pair<std::string, std::int64_t>>& classVersions() const { return m_versions; }

    // Reads every group left, of any types, until the end of the data. Fails when there is none at all.
    std::vector<ArchivedGroup> decodeRemainingGroups();

    bool atEnd() const { return m_p == m_end; }
    qint64 offset() const { return m_p - m_begin; }
    // Throws ArchiveError for `problem` at `offset` (the current offset by default).
    [[noreturn]] void fail(const std::string& problem, qint64 offset = -2) const;
    // A value from the data (a type string, a class name) as a message quotes it: printable ASCII as it
    // stands, any other byte as \xNN, at most kExcerptBytes bytes of it and then "…" when it was cut. A file
    // may hold a name of megabytes; the message, and the window that shows it, stay small.
    static std::string excerpt(std::string_view value);
    static constexpr std::size_t kExcerptBytes = 64;

private:
    struct TypeNode
    {
        char code = 0;
        std::int64_t count = 0;       // arrays
        std::int64_t minBytes = 0;    // the fewest bytes a value of this type takes
        std::vector<TypeNode> fields; // array element (one) or struct fields
    };
    struct ParsedType
    {
        std::vector<TypeNode> nodes;
    };
    // One entry of the object table: a class, a C string or an object.
    struct Entry
    {
        enum class Kind : std::uint8_t
        {
            Class,
            CString,
            Object
        } kind;
        // CString: its contents in the shared-string table (-1 until read). Class: index into
        // m_decoders, -1 for none, -2 before it is looked up.
        int extra = -1;
        void* item = nullptr; // ArchivedClass or ArchivedObject

        ArchivedClass* archivedClass() const { return static_cast<ArchivedClass*>(item); }
        ArchivedObject* object() const { return static_cast<ArchivedObject*>(item); }
    };
    // Stable storage for what the reader hands out, allocated in blocks that double in size (few
    // allocations for a large stream, little waste for a small one). Elements are constructed as they
    // are handed out, so untouched capacity costs nothing.
    template <class T> class Arena
    {
    public:
        Arena() = default;
        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;
        ~Arena()
        {
            for (Block& b : m_blocks) {
                for (std::size_t i = 0; i < b.used; ++i)
                    b.data[i].~T();
                ::operator delete(static_cast<void*>(b.data), std::align_val_t(alignof(T)));
            }
        }

        T& make()
        {
            if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity) {
                const std::size_t capacity =
                    m_blocks.empty() ? kFirstBlock
                                     : std::min<std::size_t>(m_blocks.back().capacity * 2, kLargestBlock);
                m_blocks.reserve(m_blocks.size() + 1);
                void* raw = ::operator new(capacity * sizeof(T), std::align_val_t(alignof(T)));
                m_blocks.push_back({static_cast<T*>(raw), 0, capacity});
            }
            Block& b = m_blocks.back();
            T* made = new (b.data + b.used) T; // default-initialised: the members' own initialisers
            ++b.used;
            return *made;
        }

    private:
        struct Block
        {
            T* data;
            std::size_t used;
            std::size_t capacity;
        };
        static constexpr std::size_t kFirstBlock = 64;
        static constexpr std::size_t kLargestBlock = 16384;
        std::vector<Block> m_blocks;
    };
    using Decoder = std::function<void(Unarchiver&, ArchivedObject&)>;

    std::uint8_t peekByte() const
    {
        if (m_p == m_end) [[unlikely]]
            failCutShort();
        return *m_p;
    }
    std::uint8_t readByte()
    {
        if (m_p == m_end) [[unlikely]]
            failCutShort();
        return *m_p++;
    }
    [[noreturn, gnu::cold]] void failCutShort() const;
    // The integer whose head byte is `head` (read at `at`): the byte itself unless it is a tag.
    std::int64_t readIntegerAfter(std::uint8_t head, qint64 at)
    {
        if (head < 0x80 || head > 0x91) [[likely]]
            return static_cast<std::int8_t>(head);
        return readLongIntegerAfter(head, at);
    }
    std::int64_t readLongIntegerAfter(std::uint8_t head, qint64 at);
    std::int64_t readInteger()
    {
        const qint64 at = offset();
        return readIntegerAfter(readByte(), at);
    }
    // The value of a 'c', 'C' or 'B' byte; a bool must be 0 or 1.
    std::int64_t readByteValue(char code);
    double readRealValue(bool isFloat);
    // Returns nullopt for a nil string.
    std::optional<std::string_view> readUnsharedString();
    // Index into the shared-string table; -1 for nil.
    int readSharedString();
    // The next group's type string, which must be `expected` (never empty).
    std::string_view readTypeString(std::string_view expected)
    {
        // Nearly every group starts with a one-byte reference to its type string.
        if (m_p != m_end && (*m_p < 0x80 || *m_p > 0x91)) {
            const auto index =
                static_cast<std::size_t>(static_cast<std::int8_t>(*m_p) + typedstream::kReferenceBias);
            if (index < m_strings.size()) {
                const std::string_view found = m_strings[index];
                if (found.size() == expected.size() && found.front() == expected.front() &&
                    (found.size() == 1 || found == expected)) {
                    ++m_p;
                    return found;
                }
            }
        }
        return readTypeStringSlow(expected);
    }
    std::string_view readTypeStringSlow(std::string_view expected);
    int readCString();
    const ArchivedClass* readClass();
    const ArchivedObject* readObjectValue(bool* reference);
    void readObjectContents(ArchivedObject& object);
    void readGroupsUntilEnd(ArchivedObject& object);
    ArchivedGroup readGroup();
    const ParsedType& parsedType(int sharedString, qint64 at);
    void parseType(std::string_view text, std::size_t& pos, TypeNode& node, int depth, qint64 at);
    void readValue(const TypeNode& type, ArchivedValue& value);
    void expectEnd(const ArchivedObject& object);
    void chargeValues(std::int64_t count);

    class DepthGuard;

    QByteArray m_data;
    const std::uint8_t* m_begin = nullptr;
    const std::uint8_t* m_p = nullptr;
    const std::uint8_t* m_end = nullptr;
    bool m_bigEndian = false;
    std::int64_t m_systemVersion = 0;
    int m_depth = 0;
    // Values that take no bytes ("!", empty structs) are charged to a budget so they cannot multiply.
    std::int64_t m_valueBudget = 0;

    std::vector<std::string_view> m_strings;
    std::vector<std::unique_ptr<ParsedType>> m_types; // by shared-string index, parsed on first use
    std::vector<Entry> m_entries;
    Arena<ArchivedClass> m_classStore;
    Arena<ArchivedObject> m_objectStore;
    std::vector<std::pair<std::string, std::int64_t>> m_versions;
    std::deque<std::pair<std::string, Decoder>> m_decoders;
    QStringDecoder m_utf8;
};
