#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <cmath>
#include <compare>

// A moment in time, kept as the exact double of seconds since 2001-01-01 00:00:00 UTC, the way the
// Mac keeps it. Files store that double; keeping it unchanged means a document read and saved again
// writes the same bits. Conversion to calendar dates belongs to GregorianCalendar and DateFormatter,
// which work in the default time zone.
class Date
{
public:
    // Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double kReferenceDateSince1970 = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate) : m_seconds(secondsSinceReferenceDate) {}

    static Date now();
    static constexpr Date fromTimeIntervalSince1970(double seconds)
    {
        return Date(seconds - kReferenceDateSince1970);
    }
    static Date fromQDateTime(const QDateTime& dateTime);

    constexpr double timeIntervalSinceReferenceDate() const { return m_seconds; }
    constexpr double timeIntervalSince1970() const { return m_seconds + kReferenceDateSince1970; }
    bool isFinite() const { return std::isfinite(m_seconds); }

    // Millisecond precision only; for display and interchange, never for storage.
    QDateTime toQDateTime() const;
    // ISO 8601 in UTC with as many fractional digits as needed to read back the same double, for example
    // "2001-03-15T00:00:00Z" or "2023-03-08T20:26:40.523Z"; years before 1 are "-0044-...". Empty for a
    // moment outside isWithinIsoRange().
    QString toIsoString() const;
    // Reads what toIsoString writes (and any "YYYY-MM-DDThh:mm:ss[.f]Z" of those years); false on anything
    // else.
    static bool fromIsoString(const QString& text, Date* out);
    // Whether the moment lies in the years -1,000,000 to 1,000,000: the dates that have an ISO text, and
    // the one range every command that reads or writes dates accepts.
    bool isWithinIsoRange() const;

    // Same as the platform's date comparison: -1 earlier, 0 same, +1 later.
    constexpr int compare(const Date& other) const
    {
        return m_seconds < other.m_seconds ? -1 : (m_seconds > other.m_seconds ? 1 : 0);
    }
    constexpr bool operator==(const Date& other) const = default;
    constexpr auto operator<=>(const Date& other) const { return m_seconds <=> other.m_seconds; }

private:
    double m_seconds = 0.0;
};

Q_DECLARE_METATYPE(Date)
