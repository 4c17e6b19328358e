#include "platform/core/DateFormatter.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

// Years outside these are typing slips ("3/15/1" would otherwise be the year 1), not dates of this
// program's patients.
constexpr int32_t kFirstYear = 1000;
constexpr int32_t kLastYear = 9999;
// No date is written in more characters; ICU's parsing grows faster than linearly with long numbers.
constexpr qsizetype kLongestText = 64;

icu::UnicodeString toUnicode(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale(locale.name().toStdString().c_str());
}

std::unique_ptr<icu::Calendar> gregorian(icu::TimeZone* zone, bool lenient)
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale::getRoot(), status);
    if (U_FAILURE(status))
        return nullptr;
    calendar->setLenient(lenient);
    return calendar;
}

// One field or literal of a date pattern.
struct PatternToken
{
    bool isField = false;
    QChar letter; // fields only
    QString text; // literals only
};

QList<PatternToken> tokenize(const QString& pattern)
{
    QList<PatternToken> tokens;
    auto appendLiteral = [&tokens](QChar c) {
        if (tokens.isEmpty() || tokens.last().isField)
            tokens.append(PatternToken{});
        tokens.last().text.append(c);
    };
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                appendLiteral(c);
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            if (tokens.isEmpty() || !tokens.last().isField || tokens.last().letter != c)
                tokens.append(PatternToken{true, c, {}});
        } else {
            appendLiteral(c);
        }
    }
    return tokens;
}

// The pattern with a two-letter year written with four letters, so that a date is shown with its
// century ("M/d/yy" becomes "M/d/yyyy"); other year fields (one letter, four letters) stay as they are.
QString withFullYear(const QString& pattern)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            result += c;
            continue;
        }
        if (!quoted && c == u'y') {
            qsizetype run = 1;
            while (i + run < pattern.size() && pattern.at(i + run) == u'y')
                ++run;
            result += QString(run == 2 ? 4 : run, u'y');
            i += run - 1;
            continue;
        }
        result += c;
    }
    return result;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("DateFormatter", text);
}

} // namespace

DateFormatter::DateFormatter() = default;
DateFormatter::~DateFormatter() = default;

std::unique_ptr<DateFormatter> DateFormatter::createShortStyle()
{
    return createShortStyle(QLocale::system());
}

std::unique_ptr<DateFormatter> DateFormatter::createShortStyle(const QLocale& locale)
{
    std::unique_ptr<DateFormatter> formatter(new DateFormatter);
    if (!formatter->init(locale))
        return nullptr;
    return formatter;
}

bool DateFormatter::init(const QLocale& locale)
{
    m_display.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icuLocale(locale)));
    if (!m_display)
        return false;
    // Reading is done in UTC and the day then moved to the default zone, so that a day whose local
    // midnight is skipped by a daylight-saving change still reads (as its first moment).
    m_strict.reset(m_display->clone());
    m_lenient.reset(m_display->clone());
    m_utcGregorian = gregorian(icu::TimeZone::getGMT()->clone(), false);
    m_localGregorian = gregorian(icu::TimeZone::createDefault(), true);
    if (!m_strict || !m_lenient || !m_utcGregorian || !m_localGregorian)
        return false;
    m_strict->setTimeZone(*icu::TimeZone::getGMT());
    m_strict->setLenient(false);
    m_lenient->setTimeZone(*icu::TimeZone::getGMT());
    // Lenient about the text, strict about the calendar: "2/30/2001" must not become March 2. The order
    // matters, as setLenient sets the calendar's leniency too.
    m_lenient->setLenient(true);
    m_lenient->setCalendarLenient(false);

    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(m_display.get())) {
        icu::UnicodeString pattern;
        simple->toPattern(pattern);
        m_pattern = fromUnicode(pattern);
        simple->applyPattern(toUnicode(withFullYear(m_pattern)));
    }
    // A two-digit year is the latest such year that is not in the future: the century starts 99 years
    // before the present one, so that "30" is 1930 and not a birth date to come.
    {
        UErrorCode status = U_ZERO_ERROR;
        m_utcGregorian->clear();
        m_utcGregorian->set(QDate::currentDate().year() - 99, UCAL_JANUARY, 1, 0, 0, 0);
        const UDate centuryStart = m_utcGregorian->getTime(status);
        if (U_FAILURE(status))
            return false;
        for (icu::DateFormat* reader : {m_strict.get(), m_lenient.get()}) {
            if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(reader)) {
                simple->set2DigitYearStart(centuryStart, status);
                if (U_FAILURE(status))
                    return false;
            }
        }
    }

    // The typed d-sep-d-sep-year shape is read only for patterns of exactly a day, a month and a year,
    // the year last; elsewhere (year first, eras) the shape would put the numbers in the wrong fields.
    const QList<PatternToken> tokens = tokenize(m_pattern);
    QList<qsizetype> fields;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].isField)
            fields.append(i);
    }
    auto isField = [&tokens](qsizetype i, QStringView letters) { return letters.contains(tokens[i].letter); };
    if (fields.size() == 3 && fields[1] == fields[0] + 2 && fields[2] == fields[1] + 2 &&
        isField(fields[2], u"y") &&
        ((isField(fields[0], u"dM") && isField(fields[1], u"dM") &&
          tokens[fields[0]].letter != tokens[fields[1]].letter))) {
        m_yearLast = true;
        m_prefix = fields[0] > 0 ? tokens[0].text : QString();
        m_firstSeparator = tokens[fields[0] + 1].text;
        m_secondSeparator = tokens[fields[1] + 1].text;
        m_suffix = fields[2] + 1 < tokens.size() ? tokens[fields[2] + 1].text : QString();
    }
    return true;
}

QString DateFormatter::pattern() const
{
    return m_pattern;
}

QString DateFormatter::stringFromDate(Date date) const
{
    // Beyond about 5.8 million years ICU would show a pinned, wrong day.
    if (!date.isFinite() || std::fabs(date.timeIntervalSince1970()) > 1.8e14)
        return {};
    icu::UnicodeString text;
    m_display->format(date.timeIntervalSince1970() * 1000.0, text);
    return fromUnicode(text);
}

// 15 March 2001 at local noon, in the display style.
QString DateFormatter::example() const
{
    UErrorCode status = U_ZERO_ERROR;
    m_localGregorian->clear();
    m_localGregorian->set(2001, UCAL_MARCH, 15, 12, 0);
    const UDate moment = m_localGregorian->getTime(status);
    return U_SUCCESS(status) ? stringFromDate(Date::fromTimeIntervalSince1970(moment / 1000.0)) : m_pattern;
}

QString DateFormatter::lastError() const
{
    return m_lastError;
}

std::optional<Date> DateFormatter::dateFromString(const QString& text) const
{
    m_lastError.clear();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        m_lastError = tr("Enter a date.");
        return std::nullopt;
    }
    if (trimmed.size() > kLongestText) {
        m_lastError = tr("Not a date (for example %1).").arg(example());
        return std::nullopt;
    }

    // A parse in UTC that consumed the whole text, as the Gregorian day it names.
    struct Day
    {
        int32_t year, month, day;
    };
    auto parseWhole = [this](icu::DateFormat& format, const QString& input) -> std::optional<Day> {
        const icu::UnicodeString unicode = toUnicode(input);
        icu::ParsePosition position(0);
        const UDate moment = format.parse(unicode, position);
        if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length())
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        m_utcGregorian->setTime(moment, status);
        const Day day{m_utcGregorian->get(UCAL_EXTENDED_YEAR, status),
                      m_utcGregorian->get(UCAL_MONTH, status), m_utcGregorian->get(UCAL_DATE, status)};
        if (U_FAILURE(status))
            return std::nullopt;
        return day;
    };

    std::optional<Day> day = parseWhole(*m_strict, trimmed);
    bool shapeMatched = false;

    if (!day) {
        // An ISO date, always Gregorian.
        static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
        const QRegularExpressionMatch match = iso.match(trimmed);
        if (match.hasMatch()) {
            shapeMatched = true;
            const int32_t year = match.captured(1).toInt();
            const int32_t month = match.captured(2).toInt() - 1;
            const int32_t date = match.captured(3).toInt();
            UErrorCode status = U_ZERO_ERROR;
            m_utcGregorian->clear();
            m_utcGregorian->set(UCAL_EXTENDED_YEAR, year);
            m_utcGregorian->set(UCAL_MONTH, month);
            m_utcGregorian->set(UCAL_DATE, date);
            m_utcGregorian->getTime(status); // not lenient: fails for a day that does not exist
            if (U_SUCCESS(status))
                day = Day{year, month, date};
        }
    }

    if (!day && m_yearLast) {
        // Day and month (in the locale's order) and a year of two or four digits, with common
        // separators; rewritten with the pattern's own separators and read leniently.
        static const QRegularExpression typed(
            QStringLiteral(
                "^(\\d{1,2})(?:\\s*[./\\-]\\s*|\\s+)(\\d{1,2})(?:\\s*[./\\-]\\s*|\\s+)(\\d{2}|\\d{4})$"),
            QRegularExpression::UseUnicodePropertiesOption);
        const QRegularExpressionMatch match = typed.match(trimmed);
        if (match.hasMatch()) {
            shapeMatched = true;
            // ICU refuses one digit for a two-letter field ("1.3.2001" against "dd.MM.yy"); two digits
            // read for either width.
            auto twoDigits = [](const QString& number) {
                if (number.size() != 1)
                    return number;
                // A zero of the same digits (Arabic-Indic stay Arabic-Indic).
                const QChar zero(number.at(0).unicode() - number.at(0).digitValue());
                return zero + number;
            };
            day = parseWhole(*m_lenient, m_prefix + twoDigits(match.captured(1)) + m_firstSeparator +
                                             twoDigits(match.captured(2)) + m_secondSeparator +
                                             match.captured(3) + m_suffix);
        }
    }

    if (!day) {
        m_lastError =
            shapeMatched ? tr("There is no such day.") : tr("Not a date (for example %1).").arg(example());
        return std::nullopt;
    }
    if (day->year < kFirstYear || day->year > kLastYear) {
        m_lastError = tr("The year must lie between %1 and %2.").arg(kFirstYear).arg(kLastYear);
        return std::nullopt;
    }

    // The first moment of that day in the default zone (midnight, or the end of a gap at midnight).
    UErrorCode status = U_ZERO_ERROR;
    m_localGregorian->clear();
    m_localGregorian->set(UCAL_EXTENDED_YEAR, day->year);
    m_localGregorian->set(UCAL_MONTH, day->month);
    m_localGregorian->set(UCAL_DATE, day->day);
    const UDate moment = m_localGregorian->getTime(status);
    if (U_FAILURE(status)) {
        m_lastError = tr("There is no such day.");
        return std::nullopt;
    }
    return Date::fromTimeIntervalSince1970(moment / 1000.0);
}
