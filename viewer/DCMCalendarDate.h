#pragma once

#include "platform/core/Date.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

// A DICOM date ("YYYYMMDD", value representation DA) or time ("HHMMSS.FFFFFF", TM) made from a
// moment in the local time zone, as attribute values take them. A null value stands for "no date".
class DCMCalendarDate
{
public:
    enum class Kind
    {
        None,
        Date,
        Time
    };

    DCMCalendarDate() = default; // null

    // The local calendar date of the moment.
    static DCMCalendarDate dicomDateWithDate(const Date& date);
    // The local time of day of the moment, to the microsecond.
    static DCMCalendarDate dicomTimeWithDate(const Date& date);
    // The same for a QVariant holding a Date; null for anything else (an absent value included).
    static DCMCalendarDate dicomDateWithDate(const QVariant& date);
    static DCMCalendarDate dicomTimeWithDate(const QVariant& date);

    bool isNull() const { return m_kind == Kind::None; }
    Kind kind() const { return m_kind; }
    // The DICOM value text; empty for null.
    QString dateString() const { return m_text; }

    bool operator==(const DCMCalendarDate& other) const = default;

private:
    DCMCalendarDate(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind = Kind::None;
    QString m_text;
};

Q_DECLARE_METATYPE(DCMCalendarDate)
