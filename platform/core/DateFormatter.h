#pragma once

#include "platform/core/Date.h"

#include <QLocale>
#include <QString>
#include <memory>
#include <optional>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DateFormat;
class Calendar;
U_NAMESPACE_END

// Short-style dates without time of day in one locale and the default time zone: formatting, and a
// careful reading of what a user types. An instance is not safe to share between threads.
class DateFormatter
{
public:
    // nullptr when ICU cannot create the formatter. The locale is the user's (QLocale::system()).
    static std::unique_ptr<DateFormatter> createShortStyle();
    static std::unique_ptr<DateFormatter> createShortStyle(const QLocale& locale);
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    // The date's calendar day in the short style with the year in full ("3/15/2001" in en_US); empty
    // for a non-finite date or one beyond the calendar's range (millions of years away).
    QString stringFromDate(Date date) const;

    // The start of the calendar day a text names, or nothing. Accepted, after trimming: the short style
    // exactly as stringFromDate writes it; an ISO "yyyy-M-d"; and, where the locale writes the year
    // last, "d{1,2} sep d{1,2} sep yy|yyyy" in the locale's own field order with any of the separators
    // "/", ".", "-" or spaces. Days that do not exist ("2/30/2001", "13/15/2001"), trailing text, an
    // empty text, texts over 64 characters and years outside 1000-9999 are refused. A two-digit year is
    // the latest year with those digits that is not in the future ("30" is 1930 in 2026).
    std::optional<Date> dateFromString(const QString& text) const;

    // Why the last dateFromString failed (empty after a success), short and translated.
    QString lastError() const;

    // The locale's short-style ICU pattern, which reading follows, e.g. "M/d/yy".
    QString pattern() const;

private:
    DateFormatter();
    bool init(const QLocale& locale);
    QString example() const;

    std::unique_ptr<icu::DateFormat> m_display;      // default zone: formatting
    std::unique_ptr<icu::DateFormat> m_strict;       // UTC, not lenient: the short style itself
    std::unique_ptr<icu::DateFormat> m_lenient;      // UTC, lenient text, strict calendar: typed variants
    std::unique_ptr<icu::Calendar> m_utcGregorian;   // checks ISO dates, reads parsed days
    std::unique_ptr<icu::Calendar> m_localGregorian; // builds the day's first moment in the default zone
    QString m_pattern;
    // Typed variants: the pattern's text before, between and after its three fields, and whether the
    // year comes last (only then is the d-sep-d-sep-year shape read).
    QString m_prefix, m_firstSeparator, m_secondSeparator, m_suffix;
    bool m_yearLast = false;
    mutable QString m_lastError;
};
