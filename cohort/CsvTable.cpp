#include "cohort/CsvTable.h"

#include "platform/core/CivilDate.h"

#include <cmath>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace CsvTable {

QString field(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString textCell(const std::optional<QString>& text)
{
    return text ? field(*text) : QString();
}

QString record(const QStringList& cells)
{
    return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace CsvTable

LocalDays::LocalDays()
{
    UErrorCode status = U_ZERO_ERROR;
    m_calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(),
                                                          icu::Locale::getRoot(), status);
    if (U_FAILURE(status))
        m_calendar.reset();
}

LocalDays::~LocalDays() = default;

QString LocalDays::isoDay(const std::optional<Date>& date, int shiftDays) const
{
    // ICU pins moments beyond about 5.8 million years from 1970 instead of failing.
    if (!date || !m_calendar || !date->isFinite() || std::abs(date->timeIntervalSince1970()) > 1.8e14)
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(date->timeIntervalSince1970() * 1000.0, status);
    const int32_t era = m_calendar->get(UCAL_ERA, status);
    const int32_t year = m_calendar->get(UCAL_YEAR, status);
    const int32_t month = m_calendar->get(UCAL_MONTH, status) + 1;
    const int32_t day = m_calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return QString();
    // ISO years count 1 BC as 0; years beyond four digits carry a sign.
    std::int64_t isoYear = era == icu::GregorianCalendar::BC ? 1 - std::int64_t(year) : std::int64_t(year);
    unsigned isoMonth = static_cast<unsigned>(month);
    unsigned isoDayOfMonth = static_cast<unsigned>(day);
    if (shiftDays != 0) {
        // On the calendar day itself, not on the moment: a shift across a change of summer time still
        // moves the day by exactly that many days.
        CivilDate::civilFromDays(CivilDate::daysFromCivil(isoYear, isoMonth, isoDayOfMonth) + shiftDays,
                                 &isoYear, &isoMonth, &isoDayOfMonth);
    }
    QString yearText = QString::number(std::abs(isoYear)).rightJustified(4, QLatin1Char('0'));
    if (isoYear < 0)
        yearText.prepend(QLatin1Char('-'));
    else if (isoYear > 9999)
        yearText.prepend(QLatin1Char('+'));
    return QStringLiteral("%1-%2-%3")
        .arg(yearText)
        .arg(isoMonth, 2, 10, QLatin1Char('0'))
        .arg(isoDayOfMonth, 2, 10, QLatin1Char('0'));
}
