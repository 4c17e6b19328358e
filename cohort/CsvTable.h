#pragma once

#include "platform/core/Date.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

// RFC 4180 tables for research spreadsheets: CRLF after every record, a field quoted when it holds a
// comma, a quote, CR or LF, with quotes doubled. Typed text is carried exactly as typed (nothing
// prefixed or stripped): the clinician's words must reach the table unchanged.
namespace CsvTable {

QString field(const QString& text);
// An absent text is an empty cell.
QString textCell(const std::optional<QString>& text);
// The fields (already made cells) as one record with its CRLF.
QString record(const QStringList& cells);

} // namespace CsvTable

// Calendar days of moments in the default time zone as YYYY-MM-DD, on the Gregorian calendar that counts
// the ages, optionally moved by whole days (the research export's date shift). Not safe to share between
// threads.
class LocalDays
{
public:
    LocalDays();
    ~LocalDays();
    LocalDays(const LocalDays&) = delete;
    LocalDays& operator=(const LocalDays&) = delete;

    // Empty when absent or beyond the calendar's range.
    QString isoDay(const std::optional<Date>& date, int shiftDays = 0) const;

private:
    std::unique_ptr<icu::Calendar> m_calendar;
};
