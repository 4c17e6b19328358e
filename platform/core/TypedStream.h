#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

// Shared vocabulary of the non-keyed archive ("typedstream"): the class descriptions a writer names and
// the tree a reader builds. Archiver writes streams, Unarchiver reads them.
namespace typedstream {

enum class ByteOrder : std::uint8_t
{
    Little,
    Big
};

// Objects, arrays and structs may nest no deeper than this; a deeper stream is refused as hostile.
inline constexpr int kMaxDepth = 200;

// The head bytes that are tags rather than integers.
inline constexpr std::uint8_t kTagInt16 = 0x81;
inline constexpr std::uint8_t kTagInt32 = 0x82;
inline constexpr std::uint8_t kTagReal = 0x83;
inline constexpr std::uint8_t kTagNew = 0x84;
inline constexpr std::uint8_t kTagNil = 0x85;
inline constexpr std::uint8_t kTagEnd = 0x86;
inline constexpr std::uint8_t kTagInt64 = 0x87;
// References are written as the table index minus this.
inline constexpr int kReferenceBias = 110;

} // namespace typedstream

// A class as a writer names it: name, archive version and superclass (nullptr for a root class).
// Chains must match what the reading platform expects, so they are fixed descriptions, not strings.
struct ArchiveClass
{
    std::string_view name;
    std::int64_t version;
    const ArchiveClass* superclass;
};

// The Foundation classes a document holds, with the versions Foundation records for them.
namespace foundation {
inline constexpr ArchiveClass NSObject{"NSObject", 0, nullptr};
inline constexpr ArchiveClass NSString{"NSString", 1, &NSObject};
inline constexpr ArchiveClass NSMutableString{"NSMutableString", 1, &NSString};
inline constexpr ArchiveClass NSDate{"NSDate", 0, &NSObject};
inline constexpr ArchiveClass NSArray{"NSArray", 0, &NSObject};
inline constexpr ArchiveClass NSMutableArray{"NSMutableArray", 0, &NSArray};
} // namespace foundation

// A class as a stream records it, the first time it occurs: name, version and superclass.
struct ArchivedClass
{
    int id = 0; // entry in the stream's object table
    std::string name;
    std::int64_t version = 0;
    const ArchivedClass* superclass = nullptr;
    // Whether the chain contains NSString, NSDate or NSArray: how a reader recognises texts, dates and
    // lists whatever their concrete class.
    bool isString = false;
    bool isDate = false;
    bool isArray = false;

    bool inheritsFrom(std::string_view className) const
    {
        for (const ArchivedClass* c = this; c; c = c->superclass)
            if (c->name == className)
                return true;
        return false;
    }
};

struct ArchivedObject;

// One value of a typed group, as the generic reader keeps it.
struct ArchivedValue
{
    enum class Kind : std::uint8_t
    {
        Nil,      // a nil object, class or string
        Integer,  // s i l q
        Unsigned, // S I L Q
        Real,     // f d
        Byte,     // c C B: one raw byte (in `integer`, sign-extended for c)
        Text,     // + % : (bytes, not interpreted)
        CString,  // * (bytes; `id` its entry in the object table)
        Class,    // #
        Object,   // @
        Array,    // [Nt] (items), except [Nc]/[NC]
        Bytes,    // [Nc] [NC] (bytes)
        Struct,   // {name=...} (items)
        Ignored,  // ! (takes no bytes)
    };
    Kind kind = Kind::Nil;
    // For Object, Class and CString: written as a reference to an entry met before.
    bool reference = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double real = 0.0;
    int id = -1;
    std::string bytes;
    const ArchivedClass* archivedClass = nullptr;
    const ArchivedObject* object = nullptr;
    std::vector<ArchivedValue> items;
};

// One typed group: the type string and its values, in stream order.
struct ArchivedGroup
{
    qint64 offset = 0;
    std::string types;
    std::vector<ArchivedValue> values;
};

// One object read from a stream. Texts, dates and lists are decoded into their values; classes that the
// reader was taught (Unarchiver::registerClass) hold what their decoder made; anything else keeps its
// groups up to its end marker.
struct ArchivedObject
{
    enum class Kind : std::uint8_t
    {
        String,
        Date,
        Array,
        Custom,
        Generic
    };

    int id = 0; // entry in the stream's object table
    Kind kind = Kind::Generic;
    bool complete = false; // false while its contents are still being read (a reference back into it)
    qint64 offset = 0;     // byte offset of its 0x84
    const ArchivedClass* archivedClass = nullptr;

    QString string;               // String
    double date = 0.0;            // Date: seconds since 2001-01-01 00:00:00 UTC
    std::shared_ptr<void> custom; // Custom
    const std::type_info* customType = nullptr;

    struct Element
    {
        const ArchivedObject* object; // nullptr for nil
        bool reference;
    };
    // Array: the elements.
    const std::vector<Element>& elements() const { return m_parts ? m_parts->elements : empty().elements; }
    // Generic: every group; String, Date, Array: the groups a subclass wrote after its base's part.
    const std::vector<ArchivedGroup>& contents() const
    {
        return m_parts ? m_parts->contents : empty().contents;
    }
    // For the reader that fills the object in.
    std::vector<Element>& mutableElements() { return parts().elements; }
    std::vector<ArchivedGroup>& mutableContents() { return parts().contents; }

    const std::string& className() const { return archivedClass->name; }

    // The decoded object of a registered class when it is a T, else nullptr.
    template <class T> std::shared_ptr<T> customAs() const
    {
        if (kind != Kind::Custom || !custom || !customType ||
            (customType != &typeid(T) && *customType != typeid(T)))
            return nullptr;
        return std::static_pointer_cast<T>(custom);
    }

private:
    // Lists and objects with groups are few beside texts, dates and records: their parts live apart, so
    // the common object stays small.
    struct Parts
    {
        std::vector<Element> elements;
        std::vector<ArchivedGroup> contents;
    };
    static const Parts& empty()
    {
        static const Parts none;
        return none;
    }
    Parts& parts()
    {
        if (!m_parts)
            m_parts = std::make_unique<Parts>();
        return *m_parts;
    }
    std::unique_ptr<Parts> m_parts;
};
