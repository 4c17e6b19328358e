#pragma once

#include "platform/core/Date.h"
#include "platform/core/TypedStream.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class Archiver;
class Unarchiver;

// One scored chest radiograph examination: a note, the exam date and the points of the five Brasfield
// categories. Owns its note and date as values (a reader's copy never changes). The categories are
// word-sized and unbounded here; the document file keeps their low 32 bits.
class BRRecord
{
public:
    // A new examination: empty note, dated now, every category 0.
    BRRecord();

    // A record with nothing set (absent note and date, categories 0): the starting point for decoding,
    // which must not pass through the defaults above.
    struct Blank
    {
    };
    explicit BRRecord(Blank);

    const std::optional<QString>& note() const { return itsNote; }
    void setNote(std::optional<QString> note) { itsNote = std::move(note); }

    const std::optional<Date>& examDate() const { return m_examDate; }
    void setExamDate(std::optional<Date> date) { m_examDate = date; }

    std::int64_t airTrapping() const { return m_airTrapping; }
    void setAirTrapping(std::int64_t value) { m_airTrapping = value; }
    std::int64_t linearMarkings() const { return m_linearMarkings; }
    void setLinearMarkings(std::int64_t value) { m_linearMarkings = value; }
    std::int64_t nodularCystic() const { return m_nodularCystic; }
    void setNodularCystic(std::int64_t value) { m_nodularCystic = value; }
    std::int64_t largeLesions() const { return m_largeLesions; }
    void setLargeLesions(std::int64_t value) { m_largeLesions = value; }
    std::int64_t generalSeverity() const { return m_generalSeverity; }
    void setGeneralSeverity(std::int64_t value) { m_generalSeverity = value; }

    // Orders by exam date: -1 when this one is earlier, 0 when equal, +1 when later. An absent date
    // orders before every date (and equals another absent one), so sorting is total and deterministic.
    int compare(const BRRecord& other) const;

    // The class as the document file records it: "BRRecord", version 0, a direct NSObject subclass.
    static constexpr ArchiveClass kArchiveClass{"BRRecord", 0, &foundation::NSObject};
    // Writes the note and the exam date as objects (nil when absent), then the five categories as "i"
    // values, each its low 32 bits.
    void encodeWithCoder(Archiver& coder) const;
    // Reads what encodeWithCoder writes; the categories come back sign-extended from 32 bits. Throws
    // ArchiveError when a member is of the wrong kind or a date is not finite.
    static std::shared_ptr<BRRecord> initWithCoder(Unarchiver& coder);

private:
    std::optional<QString> itsNote;
    std::optional<Date> m_examDate;
    std::int64_t m_airTrapping = 0;
    std::int64_t m_linearMarkings = 0;
    std::int64_t m_nodularCystic = 0;
    std::int64_t m_largeLesions = 0;
    std::int64_t m_generalSeverity = 0;
};

using BRRecordPtr = std::shared_ptr<BRRecord>;
