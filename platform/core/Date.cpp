#include "platform/core/Date.h"

#include "platform/core/CivilDate.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

using CivilDate::civilFromDays;
using CivilDate::daysFromCivil;

// Beyond about 950,000 years from 2001 a moment has no ISO text here (and no calendar use).
constexpr double kIsoLimitSeconds = 3.0e13;

std::int64_t pow10(int digits)
{
    std::int64_t p = 1;
    while (digits-- > 0)
        p *= 10;
    return p;
}

// The double nearest to whole + fraction / 10^digits seconds (0 <= fraction < 10^digits), read from its
// decimal text so that it is rounded once, whatever the magnitude.
double secondsFromDecimal(std::int64_t whole, std::int64_t fraction, int digits)
{
    char text[64];
    if (fraction == 0 || digits == 0)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
    else if (whole >= 0)
        std::snprintf(text, sizeof text, "%lld.%0*lld", static_cast<long long>(whole), digits,
                      static_cast<long long>(fraction));
    else // whole + fraction is -((-whole - 1) + (10^digits - fraction) / 10^digits)
        std::snprintf(text, sizeof text, "-%lld.%0*lld", static_cast<long long>(-whole - 1), digits,
                      static_cast<long long>(pow10(digits) - fraction));
    double value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

} // namespace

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
    if (!isFinite() || std::fabs(m_seconds) > kIsoLimitSeconds)
        return QString();
    // Whole seconds and the fraction, both exact: floor and the subtraction lose nothing.
    const double floorSeconds = std::floor(m_seconds);
    const double fraction = m_seconds - floorSeconds;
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
    if (fraction != 0) {
        // The fewest digits that read back as the very same double; nine when none do (a fraction finer
        // than a nanosecond, possible only close to 2001).
        for (int n = 1; n <= 9; ++n) {
            const std::int64_t scale = pow10(n);
            const auto k = static_cast<std::int64_t>(std::llround(fraction * static_cast<double>(scale)));
            if (k >= scale)
                continue; // rounds up to the next second: not this many digits
            if (secondsFromDecimal(whole, k, n) == m_seconds || n == 9) {
                char tail[32];
                std::snprintf(tail, sizeof tail, "%0*lld", n, static_cast<long long>(k));
                QString t = QString::fromLatin1(tail);
                while (t.endsWith(QLatin1Char('0')))
                    t.chop(1);
                if (!t.isEmpty())
                    text += QLatin1Char('.') + t;
                break;
            }
        }
    }
    return text + QLatin1Char('Z');
}

bool Date::fromIsoString(const QString& text, Date* out)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(-?\d{4,7})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?Z$)"));
    const auto match = re.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = true;
    const qlonglong y = match.captured(1).toLongLong(&ok);
    if (!ok || y < -1000000 || y > 1000000)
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
    const QString f = match.captured(7);
    const double seconds =
        secondsFromDecimal(whole, f.isEmpty() ? 0 : f.toLongLong(), static_cast<int>(f.size()));
    if (out)
        *out = Date(seconds);
    return true;
}
