/*
 * Times month counting and date text conversion. The month benchmarks step through one shared
 * series of dates, so their figures can be compared: a reused calendar, a calendar built for every
 * call, and the static wholeMonthsBetween. Copying ICU's default time zone is timed separately, as
 * is creating a formatter apart from reading with it.
 */
#include "platform/core/DateFormatter.h"
#include "platform/core/GregorianCalendar.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <unicode/timezone.h>
#include <vector>

namespace {

// A birth date and a series of examination dates over twenty years, a few days apart.
const Date kBirth(-3.0e8);

std::vector<Date> examinations()
{
    std::vector<Date> dates;
    // The step is 300,000 s, about 3.5 days, plus an hour of the day that cycles through 0 to 23.
    // Index 0 is the birth date itself and index 1 lies 303,600 s after it. Where the hour falls
    // back from 23 to 0 the dates still rise, by 217,200 s.
    for (int i = 0; i < 2000; ++i)
        dates.emplace_back(kBirth.timeIntervalSinceReferenceDate() + 3.0e5 * i + 3600.0 * (i % 24));
    return dates;
}

void BM_FieldDifferenceMonths(benchmark::State& state)
{
    const std::vector<Date> dates = examinations();
    const GregorianCalendar calendar;
    std::size_t i = 0;
    // The index wraps around after 2000 dates, so the loop may run any number of times and doesn't
    // repeat one easy case.
    for (auto _ : state)
        benchmark::DoNotOptimize(calendar.monthsBetween(kBirth, dates[i++ % dates.size()]));
}
BENCHMARK(BM_FieldDifferenceMonths);

void BM_FieldDifferenceNewCalendarEachTime(benchmark::State& state)
{
    const std::vector<Date> dates = examinations();
    std::size_t i = 0;
    // The temporary calendar is built and destroyed within the timed expression; the excess over
    // BM_FieldDifferenceMonths is that cost.
    for (auto _ : state)
        benchmark::DoNotOptimize(GregorianCalendar().monthsBetween(kBirth, dates[i++ % dates.size()]));
}
BENCHMARK(BM_FieldDifferenceNewCalendarEachTime);

void BM_WholeMonthsBetween(benchmark::State& state)
{
    const std::vector<Date> dates = examinations();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GregorianCalendar::wholeMonthsBetween(kBirth, dates[i++ % dates.size()]));
}
BENCHMARK(BM_WholeMonthsBetween);

void BM_DefaultZoneClone(benchmark::State& state)
{
    for (auto _ : state) {
        // createDefault returns a new object that the caller owns, so the time covers the copy and
        // its deletion.
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        benchmark::DoNotOptimize(zone.get());
    }
}
BENCHMARK(BM_DefaultZoneClone);

void BM_DrawingPassOf2000(benchmark::State& state)
{
    const std::vector<Date> dates = examinations();
    for (auto _ : state) {
        // The sum uses every result, so the compiler can't drop the calls. One iteration is the
        // whole series of 2000.
        std::int64_t sum = 0;
        for (const Date& date : dates)
            sum += GregorianCalendar::wholeMonthsBetween(kBirth, date);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DrawingPassOf2000)->Unit(benchmark::kMillisecond);

void BM_CreateShortStyleFormatter(benchmark::State& state)
{
    const QLocale locale(QStringLiteral("en_US"));
    for (auto _ : state)
        benchmark::DoNotOptimize(DateFormatter::createShortStyle(locale));
}
BENCHMARK(BM_CreateShortStyleFormatter)->Unit(benchmark::kMicrosecond);

void BM_ReadOwnText(benchmark::State& state)
{
    const auto formatter = DateFormatter::createShortStyle(QLocale(QStringLiteral("en_US")));
    const QString text = formatter->stringFromDate(kBirth);
    for (auto _ : state)
        benchmark::DoNotOptimize(formatter->dateFromString(text));
}
BENCHMARK(BM_ReadOwnText);

void BM_ReadTypedVariant(benchmark::State& state)
{
    const auto formatter = DateFormatter::createShortStyle(QLocale(QStringLiteral("de_DE")));
    // Typed by hand without leading zeros, whereas BM_ReadOwnText reads back what the formatter
    // itself wrote.
    const QString text = QStringLiteral("1.3.2001");
    for (auto _ : state)
        benchmark::DoNotOptimize(formatter->dateFromString(text));
}
BENCHMARK(BM_ReadTypedVariant);

} // namespace

BENCHMARK_MAIN();
