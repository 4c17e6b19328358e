#include "platform/core/Date.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

// Seconds since 1970 from whole seconds and a decimal fraction, rounded once.
double combine(std::int64_t wholeSince1970, long double fraction)
{
    return static_cast<double>(static_cast<long double>(wholeSince1970) + fraction -
                               static_cast<long double>(Date::kReferenceDateSince1970));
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
    if (!isFinite())
        return QString();
    // Whole seconds since 1970 and the fraction, exactly (long double holds the double's mantissa).
    const long double since1970 =
        static_cast<long double>(m_seconds) + static_cast<long double>(kReferenceDateSince1970);
    const long double whole = std::floor(since1970);
    const long double fraction = since1970 - whole;
    const auto wholeSeconds = static_cast<std::int64_t>(whole);
    std::int64_t days = wholeSeconds / kSecondsPerDay;
    std::int64_t secondOfDay = wholeSeconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    std::int64_t y;
    unsigned mo, d;
    civilFromDays(days, &y, &mo, &d);
    char head[64];
    std::snprintf(head, sizeof head, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(y), mo, d,
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    if (fraction == 0)
        return QString::fromLatin1(head) + QLatin1Char('Z');
    // The fewest digits that read back to the very same double.
    QString best;
    long double scale = 1;
    for (int digits = 1; digits <= 9; ++digits) {
        scale *= 10;
        long double scaled = std::round(fraction * scale);
        std::int64_t carry = 0;
        if (scaled >= scale) { // rounds up to the next second: only possible as an approximation
            scaled = 0;
            carry = 1;
        }
        if (combine(wholeSeconds + carry, scaled / scale) == m_seconds || digits == 9) {
            if (carry)
                return Date(combine(wholeSeconds + 1, 0)).toIsoString();
            char tail[16];
            std::snprintf(tail, sizeof tail, "%0*lld", digits, static_cast<long long>(scaled));
            QString t = QString::fromLatin1(tail);
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            return QString::fromLatin1(head) + QLatin1Char('.') + t + QLatin1Char('Z');
        }
    }
    return best;
}

bool Date::fromIsoString(const QString& text, Date* out)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(-?\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?Z$)"));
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
    const std::int64_t whole = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * kSecondsPerDay +
                               h * 3600 + mi * 60 + s;
    long double fraction = 0;
    const QString f = match.captured(7);
    if (!f.isEmpty())
        fraction = static_cast<long double>(f.toLongLong()) / std::pow(10.0L, static_cast<long double>(f.size()));
    if (out)
        *out = Date(combine(whole, fraction));
    return true;
}
