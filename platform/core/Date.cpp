#include "platform/core/Date.h"

#include "platform/core/CivilDate.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

using CivilDate::civilFromDays;
using CivilDate::daysFromCivil;

// The years an ISO text may have here: what every reader and writer of dates (pelion-doc's commands, the
// JSON form) accepts, so that whatever one writes the others read.
constexpr std::int64_t kFirstIsoYear = -1000000;
constexpr std::int64_t kLastIsoYear = 1000000;

double secondsAtStartOfYear(std::int64_t year)
{
    return static_cast<double>(daysFromCivil(year, 1, 1) * kSecondsPerDay -
                               static_cast<std::int64_t>(Date::kReferenceDateSince1970));
}

// 1 - 0.digits as the same number of decimal digits (digits not all zero): the fraction of a negative
// number of seconds counted up from the second before it. 10^n - D is (10^n - 1 - D) + 1.
std::string complementOfFraction(const std::string& digits)
{
    std::string result(digits.size(), '0');
    for (std::size_t i = 0; i < digits.size(); ++i)
        result[i] = static_cast<char>('9' - (digits[i] - '0'));
    for (std::size_t i = result.size(); i-- > 0;) {
        if (result[i] != '9') {
            ++result[i];
            break;
        }
        result[i] = '0';
    }
    return result;
}

// The double nearest to whole + 0.digits seconds, read from its decimal text so that it is rounded once.
double secondsFromDecimal(std::int64_t whole, const std::string& digits)
{
    std::string text;
    if (digits.find_first_not_of('0') == std::string::npos)
        text = std::to_string(whole);
    else if (whole >= 0)
        text = std::to_string(whole) + '.' + digits;
    else // whole + 0.digits is -((-whole - 1) + (1 - 0.digits))
        text = '-' + std::to_string(-whole - 1) + '.' + complementOfFraction(digits);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

bool Date::isWithinIsoRange() const
{
    static const double earliest = secondsAtStartOfYear(kFirstIsoYear);
    static const double end = secondsAtStartOfYear(kLastIsoYear + 1);
    return isFinite() && m_seconds >= earliest && m_seconds < end;
}

Date Date::now()
{
    return fromTimeIntervalSince1970(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

Date Date::fromQDateTime(const QDateTime& dateTime)
{
    return fromTimeIntervalSince1970(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(timeIntervalSince1970() * 1000.0)),
                                          Qt::UTC);
}

QString Date::toIsoString() const
{
    if (!isWithinIsoRange())
        return QString();
    const double floorSeconds = std::floor(m_seconds);
    const auto whole = static_cast<std::int64_t>(floorSeconds);
    const std::int64_t since1970 = whole + static_cast<std::int64_t>(kReferenceDateSince1970);
    std::int64_t days = since1970 / kSecondsPerDay;
    std::int64_t secondOfDay = since1970 % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    std::int64_t y;
    unsigned mo, d;
    civilFromDays(days, &y, &mo, &d);
    char head[160];
    std::snprintf(head, sizeof head, "%s%04lld-%02u-%02uT%02lld:%02lld:%02lld", y < 0 ? "-" : "",
                  static_cast<long long>(y < 0 ? -y : y), mo, d, static_cast<long long>(secondOfDay / 3600),
                  static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60));
    QString text = QString::fromLatin1(head);
    if (floorSeconds != m_seconds) {
        // The shortest decimal text that reads back as the very same double, however many digits that
        // takes (near 2001 a double can be finer than a nanosecond).
        char fixed[1200];
        const auto written = std::to_chars(fixed, fixed + sizeof fixed, m_seconds, std::chars_format::fixed);
        const std::string decimal(fixed, written.ptr);
        std::string digits = decimal.substr(decimal.find('.') + 1);
        if (m_seconds < 0)
            digits = complementOfFraction(digits);
        text += QLatin1Char('.') + QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
    }
    return text + QLatin1Char('Z');
}

bool Date::fromIsoString(const QString& text, Date* out)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(-?\d{4,7})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,1100}))?Z$)"));
    const auto match = re.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = true;
    const qlonglong y = match.captured(1).toLongLong(&ok);
    if (!ok || y < kFirstIsoYear || y > kLastIsoYear)
        return false;
    const int mo = match.captured(2).toInt(), d = match.captured(3).toInt();
    const int h = match.captured(4).toInt(), mi = match.captured(5).toInt(), s = match.captured(6).toInt();
    if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59)
        return false;
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > monthDays[mo - 1] || (mo == 2 && d == 29 && !leap))
        return false;
    const std::int64_t since1970 =
        daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * kSecondsPerDay + h * 3600 +
        mi * 60 + s;
    const std::int64_t whole = since1970 - static_cast<std::int64_t>(kReferenceDateSince1970);
    const double seconds = secondsFromDecimal(whole, match.captured(7).toStdString());
    // A fraction may round up past the end of the last year.
    if (!Date(seconds).isWithinIsoRange())
        return false;
    if (out)
        *out = Date(seconds);
    return true;
}
