/*
 * Checks the short date format in both directions: a moment to text in the user's zone and locale,
 * and typed text back to the first moment of the local day. Most tests are tables of rows, each
 * building its own formatter with formatterFor(). Expected moments come from two sources, ICU
 * through local() and Qt through qtMidnight(), so that the formatter is not measured against one
 * library alone. Refused text must give no date and leave a message in lastError(), while a
 * successful reading leaves that message empty.
 */
#include "platform/core/DateFormatter.h"

#include <QtTest>
#include <limits>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

// Runs once per time zone (CTest sets TZ, and LANG for the user's-locale case).
class TestDateFormatter : public QObject
{
    Q_OBJECT

private slots:
    void shortStyleText_data();
    void shortStyleText();
    void ownTextReadsBackToTheSameDay_data();
    void ownTextReadsBackToTheSameDay();
    void typedText_data();
    void typedText();
    void twoDigitYearsAreNeverInTheFuture_data();
    void twoDigitYearsAreNeverInTheFuture();
    void datesOutsideTheCalendarFormatEmpty();
    void usersLocaleByDefault();
};

namespace {

const char* const kLocales[] = {"en_US", "en_GB", "de_DE", "fr_FR", "ja_JP",
                                "ko_KR", "ar_EG", "fa_IR", "hu_HU"};

struct Day
{
    int year, month, day;
};

// A wall-clock moment in the default zone, with ICU's lenient reading of skipped times.
Date local(int year, int month, int day, int hour = 0)
{
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone object, so it is not deleted here.
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    // Without clear() the seconds and milliseconds of the present moment would stay in the result,
    // since set() below gives no value for them.
    calendar.clear();
    // ICU counts months from 0, so March goes in as 2.
    calendar.set(year, month - 1, day, hour, 0);
    const UDate moment = calendar.getTime(status);
    // ICU gives milliseconds, Date takes seconds. On failure the result is a NaN date, which
    // formats as empty text and so cannot match an expected one.
    return U_SUCCESS(status) ? Date::fromTimeIntervalSince1970(moment / 1000.0)
                             : Date(std::numeric_limits<double>::quiet_NaN());
}

// Midnight of a day, worked out by Qt rather than ICU, for days whose midnight exists.
Date qtMidnight(int year, int month, int day)
{
    return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(0, 0), Qt::LocalTime));
}

std::unique_ptr<DateFormatter> formatterFor(const char* locale)
{
    return DateFormatter::createShortStyle(QLocale(QString::fromLatin1(locale)));
}

} // namespace

void TestDateFormatter::shortStyleText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // Short style with the year in full, no time of day, the locale's own digits and calendar.
    QTest::newRow("en_US") << "en_US"
                           << "3/15/2001";
    QTest::newRow("en_GB") << "en_GB"
                           << "15/03/2001";
    QTest::newRow("de_DE") << "de_DE"
                           << "15.03.2001";
    QTest::newRow("ja_JP") << "ja_JP"
                           << "2001/03/15";
    QTest::newRow("ko_KR") << "ko_KR"
                           << "2001. 3. 15.";
    // The text holds right-to-left marks (U+200F) before the slashes; they are part of what the
    // formatter must return.
    QTest::newRow("ar_EG") << "ar_EG" << QString::fromUtf8("١٥\u200F/٣\u200F/٢٠٠١");
    // 25 Esfand 1379 of the Persian calendar is the same day as 15 March 2001.
    QTest::newRow("fa_IR, Persian calendar") << "fa_IR" << QString::fromUtf8("۱۳۷۹/۱۲/۲۵");
    QTest::newRow("hu_HU") << "hu_HU"
                           << "2001. 03. 15.";
}

void TestDateFormatter::shortStyleText()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    const auto formatter = formatterFor(locale.toLatin1().constData());
    QVERIFY(formatter);
    // Late in the day: the time must not show, and the day must be the local one.
    QCOMPARE(formatter->stringFromDate(local(2001, 3, 15, 23)), text);
    // The other end of the same day. A formatter working in UTC would fail one of the two in many
    // zones: one hour east of Greenwich, this midnight is still 23:00 on the 14th.
    QCOMPARE(formatter->stringFromDate(local(2001, 3, 15, 0)), text);
}

void TestDateFormatter::ownTextReadsBackToTheSameDay_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    // The days include a year's first and last, a leap day and years of both centuries; each is
    // tried in each locale of kLocales.
    const Day days[] = {{2001, 3, 15},
                        {1999, 12, 31},
                        {2024, 2, 29},
                        {1987, 7, 4},
                        {2010, 1, 1},
                        // Midnight is skipped by a daylight-saving change in Sao Paulo on these days.
                        {2018, 11, 4},
                        {2008, 10, 19}};
    for (const char* locale : kLocales) {
        for (const Day& d : days)
            QTest::addRow("%s %04d-%02d-%02d", locale, d.year, d.month, d.day)
                << QString::fromLatin1(locale) << d.year << d.month << d.day;
    }
}

void TestDateFormatter::ownTextReadsBackToTheSameDay()
{
    QFETCH(QString, locale);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    const auto formatter = formatterFor(locale.toLatin1().constData());
    QVERIFY(formatter);
    // Noon is used because it lies well away from daylight-saving changes at midnight, which would
    // make the starting moment itself doubtful.
    const Date noon = local(year, month, day, 12);
    const QString text = formatter->stringFromDate(noon);
    QVERIFY(!text.isEmpty());

    const std::optional<Date> read = formatter->dateFromString(text);
    QVERIFY2(read, qPrintable(text + QStringLiteral(": ") + formatter->lastError()));
    QVERIFY(formatter->lastError().isEmpty());
    // The first moment of that very day: same text, not after noon, at most 13 hours before it (a day
    // that ends daylight-saving time has a long morning).
    QCOMPARE(formatter->stringFromDate(*read), text);
    QVERIFY(*read <= noon);
    QVERIFY(noon.timeIntervalSinceReferenceDate() - read->timeIntervalSinceReferenceDate() <= 13 * 3600);
    const Date midnight = qtMidnight(year, month, day);
    // Compared with Qt's midnight only where Qt regards that midnight as valid. On a day whose
    // midnight is skipped, the same text and the 13-hour limit above are what is checked.
    if (QDateTime(QDate(year, month, day), QTime(0, 0), Qt::LocalTime).isValid())
        QCOMPARE(read->toIsoString(), midnight.toIsoString());
    // Surrounding white space is not part of the date.
    const std::optional<Date> padded =
        formatter->dateFromString(QStringLiteral("  ") + text + QStringLiteral(" \t"));
    QVERIFY(padded);
    QCOMPARE(*padded, *read);
}

void TestDateFormatter::typedText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("day"); // yyyy-MM-dd, or empty when the text must be refused

    auto row = [](const char* locale, const char* text, const char* day) {
        QTest::addRow("%s \"%s\"", locale, text)
            << QString::fromLatin1(locale) << QString::fromUtf8(text) << QString::fromLatin1(day);
    };
    row("en_US", "3/15/2001", "2001-03-15");
    row("en_US", "03/15/01", "2001-03-15");
    row("en_US", "3/15/01", "2001-03-15");
    // 99 is read as 1999, whereas 01 above is 2001: of the centuries, the one that does not lie in
    // the future is taken.
    row("en_US", "12/31/99", "1999-12-31");
    row("en_US", "6/1/1930", "1930-06-01");
    row("en_US", "3-15-2001", "2001-03-15");
    row("en_US", "3.15.2001", "2001-03-15");
    row("en_US", "3 / 15 / 2001", "2001-03-15");
    // Year-first text with hyphens is accepted beside the locale's own order, with or without
    // leading zeros.
    row("en_US", "2001-03-15", "2001-03-15");
    row("en_US", "2001-3-5", "2001-03-05");
    row("en_US", "2/29/2004", "2004-02-29");
    row("en_US", "2004-02-29", "2004-02-29");
    // Impossible days are refused, not carried over; a lenient calendar would turn this one into 2
    // March.
    row("en_US", "2/30/2001", "");
    row("en_US", "2/29/2001", "");
    row("en_US", "13/15/2001", "");
    // 15 cannot be a month, and the text is not tried again with the day first.
    row("en_US", "15/3/2001", "");
    row("en_US", "3/15/2001x", "");
    row("en_US", "x3/15/2001", "");
    row("en_US", "3//15/2001", "");
    // Years of one or three digits are refused; only two or four digits are read in these rows.
    row("en_US", "3/15/1", "");
    row("en_US", "3/15/201", "");
    row("en_US", "2001-02-30", "");
    row("en_US", "2001-13-01", "");
    row("en_US", "2001-03-15x", "");
    row("en_US", "0000-01-01", "");
    // Empty and blank texts are refused like any other unreadable text, with a message, not taken
    // as "no date" without an error.
    row("en_US", "", "");
    row("en_US", "   ", "");
    row("en_US", "March", "");
    row("en_GB", "15/03/2001", "2001-03-15");
    row("en_GB", "15/03/01", "2001-03-15");
    row("en_GB", "15.3.2001", "2001-03-15");
    // Valid in either order, so the locale decides: 1 March here, which en_US would read as 3
    // January.
    row("en_GB", "1/3/2001", "2001-03-01");
    row("en_GB", "03/15/2001", "");
    row("de_DE", "15.03.01", "2001-03-15");
    row("de_DE", "15.3.2001", "2001-03-15");
    row("de_DE", "1.3.2001", "2001-03-01");
    row("de_DE", "1.3.01", "2001-03-01");
    row("de_DE", "2001-03-15", "2001-03-15");
    row("de_DE", "30.2.2001", "");
    row("de_DE", "15.13.2001", "");
    row("fr_FR", "15/03/2001", "2001-03-15");
    row("fr_FR", "15/3/01", "2001-03-15");
    row("ja_JP", "2001/03/15", "2001-03-15");
    row("ja_JP", "2001/3/15", "2001-03-15");
    row("ja_JP", "2001-03-15", "2001-03-15");
    row("ja_JP", "3/15/2001", ""); // the year comes first here: no day-month-year reading
    row("ja_JP", "2001/02/30", "");
    // Where the year comes first, a two-digit one does too: 01 is 2001, not a day or month.
    row("ko_KR", "01. 3. 15.", "2001-03-15");
    row("ko_KR", "2001-03-15", "2001-03-15");
    row("ko_KR", "15.3.2001", "");
    row("ar_EG", "١٥\u200F/٣\u200F/٢٠٠١", "2001-03-15");
    // The right-to-left marks may be left out when typing, and in the next row Western digits
    // serve as well.
    row("ar_EG", "١٥/٣/٢٠٠١", "2001-03-15");
    row("ar_EG", "15/3/2001", "2001-03-15");
    row("ar_EG", "٥/٣/٢٠٠١", "2001-03-05");
    row("ar_EG", "30/2/2001", "");
    row("fa_IR", "۱۳۷۹/۱۲/۲۵", "2001-03-15");
    // Hyphenated year-first text is Gregorian even here, where the locale's own form above counts
    // Persian years.
    row("fa_IR", "2001-03-15", "2001-03-15");
    row("fa_IR", "15/3/2001", "");
    row("hu_HU", "2001. 03. 15.", "2001-03-15");
    row("hu_HU", "2001-03-15", "2001-03-15");
    row("hu_HU", "15.03.2001", "");
}

void TestDateFormatter::typedText()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, day);
    const auto formatter = formatterFor(locale.toLatin1().constData());
    QVERIFY(formatter);
    const std::optional<Date> read = formatter->dateFromString(text);
    // For a refusal both halves matter: no date, and a message to show the user.
    if (day.isEmpty()) {
        QVERIFY2(!read, qPrintable(read ? read->toIsoString() : QString()));
        QVERIFY(!formatter->lastError().isEmpty());
        return;
    }
    QVERIFY2(read, qPrintable(formatter->lastError()));
    QVERIFY(formatter->lastError().isEmpty());
    const QDate expected = QDate::fromString(day, Qt::ISODate);
    // Reading gives local midnight, while the ISO text is in UTC; going through qtMidnight puts
    // both on the same footing in whatever zone the run uses.
    QCOMPARE(read->toIsoString(),
             qtMidnight(expected.year(), expected.month(), expected.day()).toIsoString());
}

void TestDateFormatter::twoDigitYearsAreNeverInTheFuture_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pattern"); // the text, with %1 for the two digits of the year
    QTest::addColumn<int>("offset");      // years from the present year to the typed one
    QTest::addColumn<int>("year");        // the year read
    const int now = QDate::currentDate().year();
    const struct
    {
        const char* locale;
        const char* pattern;
    } shapes[] = {{"en_US", "3/15/%1"}, {"de_DE", "15.3.%1"}, {"ko_KR", "%1. 3. 15."}};
    for (const auto& shape : shapes) {
        // This year and last year stay; next year and four years on are last century's.
        for (const int offset : {0, -1, 1, 4, -99}) {
            // With 2030 as the present year, offsets 0 and -1 give 2030 and 2029, while 1 and 4
            // give 1931 and 1934. Offset -99 gives 1931 too, so both ways of reaching the digits
            // 31 must agree. The rule goes by year: 15 March of the present year stays, even if it
            // has not come yet.
            const int year = offset > 0 ? now + offset - 100 : now + offset;
            QTest::addRow("%s %+d", shape.locale, offset)
                << QString::fromLatin1(shape.locale) << QString::fromLatin1(shape.pattern) << offset << year;
        }
    }
}

void TestDateFormatter::twoDigitYearsAreNeverInTheFuture()
{
    QFETCH(QString, locale);
    QFETCH(QString, pattern);
    QFETCH(int, offset);
    QFETCH(int, year);
    const auto formatter = formatterFor(locale.toLatin1().constData());
    QVERIFY(formatter);
    const int typed = (QDate::currentDate().year() + offset) % 100;
    // Padded to two digits with a zero, so the year 2005 is typed as 05 and not as a single digit,
    // which would be refused.
    const QString text = pattern.arg(typed, 2, 10, QLatin1Char('0'));
    const std::optional<Date> read = formatter->dateFromString(text);
    QVERIFY2(read, qPrintable(text + QStringLiteral(": ") + formatter->lastError()));
    // The date holds a moment without a zone, so it is turned to local time before its day is
    // compared.
    QCOMPARE(read->toQDateTime().toLocalTime().date(), QDate(year, 3, 15));
    // Shown again with all four digits, which read back as the same day.
    const QString shown = formatter->stringFromDate(*read);
    QVERIFY2(shown.contains(QString::number(year)), qPrintable(shown));
    QCOMPARE(formatter->dateFromString(shown), read);
}

void TestDateFormatter::datesOutsideTheCalendarFormatEmpty()
{
    const auto formatter = formatterFor("en_US");
    QVERIFY(formatter);
    // The finite values lie about three million million years away; like NaN and infinity they
    // must give empty text, not a wrong date.
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e20, -1.0e20})
        QVERIFY2(formatter->stringFromDate(Date(bad)).isEmpty(), qPrintable(QString::number(bad)));
}

void TestDateFormatter::usersLocaleByDefault()
{
    // The pattern the user's locale (LANG of this run) must give.
    const QByteArray expected = qgetenv("PELION_EXPECTED_SHORT_PATTERN");
    // The expected pattern depends on the LANG of the run, so a run without the variable has
    // nothing to compare with and is skipped.
    if (expected.isEmpty())
        QSKIP("PELION_EXPECTED_SHORT_PATTERN is not set for this run");
    // Called without a locale, which makes the formatter take the user's own.
    const auto formatter = DateFormatter::createShortStyle();
    QVERIFY(formatter);
    QCOMPARE(formatter->pattern(), QString::fromUtf8(expected));
}

QTEST_GUILESS_MAIN(TestDateFormatter)
#include "tst_DateFormatter.moc"
