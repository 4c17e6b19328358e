// pelion-doc csv FILE...: the examinations of one or more documents as one CSV table (RFC 4180) for
// research spreadsheets. Ages and scores come from BRScoring, the arithmetic the window uses, so the
// table shows what the window shows.
#include "model/BRScoring.h"
#include "tools/pelion-doc/PelionDoc.h"

#include <cmath>
#include <cstdio>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace pelion_doc {

namespace {

const char* const kHeader[] = {"Identifier",    "Birth Date",       "Exam Date",       "Age (Years)",
                               "Age",           "Air Trapping",     "Linear Markings", "Nodular Cystic",
                               "Large Lesions", "General Severity", "Total Score",     "Note"};

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote, CR or LF, quotes doubled.
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Typed text as a cell, exactly as typed: research tables must carry the clinician's words unchanged,
// so nothing is prefixed or stripped; quoting alone keeps commas, quotes and line breaks inside the cell.
QString textCell(const std::optional<QString>& text)
{
    return text ? csvField(*text) : QString();
}

// The calendar day of a moment in the default time zone, as YYYY-MM-DD on the same Gregorian calendar
// that counts the ages; empty when absent or beyond the calendar's range.
class LocalDays
{
public:
    LocalDays()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(),
                                                              icu::Locale::getRoot(), status);
        if (U_FAILURE(status))
            m_calendar.reset();
    }

    QString isoDay(const std::optional<Date>& date) const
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
        const qint64 isoYear = era == icu::GregorianCalendar::BC ? 1 - qint64(year) : qint64(year);
        QString yearText = QString::number(std::abs(isoYear)).rightJustified(4, QLatin1Char('0'));
        if (isoYear < 0)
            yearText.prepend(QLatin1Char('-'));
        else if (isoYear > 9999)
            yearText.prepend(QLatin1Char('+'));
        return QStringLiteral("%1-%2-%3")
            .arg(yearText)
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(day, 2, 10, QLatin1Char('0'));
    }

private:
    std::unique_ptr<icu::Calendar> m_calendar;
};

void appendRows(const PatientRecord& patient, const LocalDays& days, QString* table)
{
    const QString identifier = textCell(patient.referenceString());
    const QString birthDay = days.isoDay(patient.birthDate());
    for (const BRRecordPtr& record : patient.brRecordsArray()) {
        const GregorianCalendar::YearsMonths span =
            BRScoring::ageYearsAndMonths(patient.birthDate(), record->examDate());
        const QStringList row = {
            identifier,
            birthDay,
            days.isoDay(record->examDate()),
            QString::number(BRScoring::ageInYears(patient.birthDate(), record->examDate()), 'f', 2),
            // The untranslated form of the window's age text.
            BRScoring::ageText(QStringLiteral("%ldy %ldm"), span.years, span.months),
            QString::number(record->airTrapping()),
            QString::number(record->linearMarkings()),
            QString::number(record->nodularCystic()),
            QString::number(record->largeLesions()),
            QString::number(record->generalSeverity()),
            QString::number(BRScoring::totalScore(*record)),
            textCell(record->note()),
        };
        *table += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
}

} // namespace

int runCsv(const QStringList& arguments)
{
    QStringList header;
    for (const char* name : kHeader)
        header << QString::fromLatin1(name);
    QString table = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");

    const LocalDays days;
    int exitCode = kOk;
    for (const QString& path : arguments) {
        try {
            if (const auto patient = readDocument(path))
                appendRows(*patient, days, &table);
        } catch (const FileError& e) {
            std::fprintf(stderr, "pelion-doc: %s: %s\n", qPrintable(e.file), qPrintable(e.problem));
            exitCode = kBadInput;
        }
    }
    writeStandardOutput(table.toUtf8());
    return exitCode;
}

} // namespace pelion_doc
