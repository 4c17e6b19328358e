/*
 * Turns a moment into the text of a DICOM date (YYYYMMDD) or time (HHMMSS.FFFFFF) in the local
 * time zone. Both conversions go through localDateTime and return a default-constructed value when
 * it rejects the moment. The QVariant overloads unpack a Date and pass it on.
 */
#include "viewer/DCMCalendarDate.h"

#include <QDateTime>
#include <cmath>

namespace {

// The moment split into whole seconds since 1970 and microseconds, in the local time zone; false for
// moments outside the years DICOM dates can hold.
bool localDateTime(const Date& date, QDateTime* dateTime, int* microseconds)
{
    // Infinity and NaN have to be stopped before the casts to integers below, which are undefined
    // for them.
    if (!date.isFinite())
        return false;
    const double since1970 = date.timeIntervalSince1970();
    // Years 1 to 9999 and then some; beyond that the four-digit year of a DICOM date cannot hold it.
    if (std::fabs(since1970) > 253402300800.0)
        return false;
    // floor, not truncation, keeps the fraction positive before 1970: -0.25 gives -1 second and
    // 750000 microseconds.
    double whole = std::floor(since1970);
    auto micros = static_cast<long long>(std::llround((since1970 - whole) * 1e6));
    // Rounding can reach a full second: 10.9999997 gives 1000000 microseconds, which becomes 11
    // seconds and 0.
    if (micros >= 1000000) {
        whole += 1;
        micros -= 1000000;
    }
    *dateTime = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(whole), Qt::LocalTime);
    *microseconds = static_cast<int>(micros);
    // The limit above is symmetric and in UTC, so years before 1, and moments that the time zone
    // moves past 9999, are caught here.
    const int year = dateTime->date().year();
    return dateTime->isValid() && year >= 1 && year <= 9999;
}

} // namespace

DCMCalendarDate DCMCalendarDate::dicomDateWithDate(const Date& date)
{
    QDateTime local;
    int micros = 0;
    if (!localDateTime(date, &local, &micros))
        return {};
    const QDate day = local.date();
    return DCMCalendarDate(Kind::Date, QStringLiteral("%1%2%3")
                                           .arg(day.year(), 4, 10, QLatin1Char('0'))
                                           .arg(day.month(), 2, 10, QLatin1Char('0'))
                                           .arg(day.day(), 2, 10, QLatin1Char('0')));
}

DCMCalendarDate DCMCalendarDate::dicomTimeWithDate(const Date& date)
{
    QDateTime local;
    int micros = 0;
    if (!localDateTime(date, &local, &micros))
        return {};
    const QTime time = local.time();
    // The fraction comes from micros, since local holds whole seconds: a quarter second after
    // 09:05:07 gives "090507.250000".
    return DCMCalendarDate(Kind::Time, QStringLiteral("%1%2%3.%4")
                                           .arg(time.hour(), 2, 10, QLatin1Char('0'))
                                           .arg(time.minute(), 2, 10, QLatin1Char('0'))
                                           .arg(time.second(), 2, 10, QLatin1Char('0'))
                                           .arg(micros, 6, 10, QLatin1Char('0')));
}

DCMCalendarDate DCMCalendarDate::dicomDateWithDate(const QVariant& date)
{
    // The variant must hold exactly a Date. Other types, an empty variant included, are not
    // converted and give the default-constructed value.
    if (date.metaType() != QMetaType::fromType<Date>())
        return {};
    return dicomDateWithDate(date.value<Date>());
}

DCMCalendarDate DCMCalendarDate::dicomTimeWithDate(const QVariant& date)
{
    if (date.metaType() != QMetaType::fromType<Date>())
        return {};
    return dicomTimeWithDate(date.value<Date>());
}
