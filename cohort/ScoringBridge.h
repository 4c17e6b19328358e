/*
 * Works out an examination's age in months and its total score, and fills an age text, keeping no
 * state.
 */
#pragma once
// TEMPORARY: stands in for the shared scoring unit until it is on main; to be removed then.
#include "model/BRRecord.h"
#include "platform/core/GregorianCalendar.h"

#include <QString>
#include <optional>

namespace ScoringBridge {
inline std::int64_t ageInMonths(const std::optional<Date>& birthDate, const std::optional<Date>& examDate)
{
    // 0 stands both for a missing date and for an age under one month; only the dates tell them
    // apart.
    if (!examDate || !birthDate)
        return 0;
    return GregorianCalendar::wholeMonthsBetween(*birthDate, *examDate);
}
inline std::int64_t totalScore(const BRRecord& record)
{
    // Unsigned subtraction wraps instead of overflowing, and the cast back restores the sign:
    // categories adding up to 30 give -5.
    std::uint64_t score = 25;
    score -= static_cast<std::uint64_t>(record.airTrapping());
    score -= static_cast<std::uint64_t>(record.linearMarkings());
    score -= static_cast<std::uint64_t>(record.nodularCystic());
    score -= static_cast<std::uint64_t>(record.largeLesions());
    score -= static_cast<std::uint64_t>(record.generalSeverity());
    return static_cast<std::int64_t>(score);
}
inline QString ageText(const QString& format, std::int64_t years, std::int64_t months)
{
    QString text = format;
    const qsizetype first = text.indexOf(QLatin1String("%ld"));
    if (first >= 0)
        text.replace(first, 3, QString::number(years));
    // Searched only after the first replacement, so it finds the next placeholder: "%ldy %ldm"
    // with 12 and 5 becomes "12y 5m".
    const qsizetype second = text.indexOf(QLatin1String("%ld"));
    if (second >= 0)
        text.replace(second, 3, QString::number(months));
    return text;
}
} // namespace ScoringBridge
