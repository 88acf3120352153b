// HolidayName over every day from 1948 to 2150: the month frames call it twice per drawn cell
// and once per mouse move, so it must stay a handful of arithmetic operations.
#include "calendar/Holiday.h"

#include <benchmark/benchmark.h>

namespace {

void BM_HolidayNameEveryDay1948to2150(benchmark::State& state) {
    const int first = int(EncodeDate(1948, 1, 1));
    const int last = int(EncodeDate(2150, 12, 31));
    qint64 holidays = 0;
    for (auto _ : state) {
        for (int d = first; d <= last; ++d) {
            const QString name = HolidayName(d);
            holidays += !name.isEmpty();
            benchmark::DoNotOptimize(name);
        }
    }
    const qint64 days = last - first + 1;
    state.SetItemsProcessed(state.iterations() * days);
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations() * days),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["holidays_per_pass"] = double(holidays) / double(state.iterations());
}
BENCHMARK(BM_HolidayNameEveryDay1948to2150)->Unit(benchmark::kMillisecond);

// A time of day in the value (as from Now()) takes the same path.
void BM_HolidayNameWithTimeOfDay(benchmark::State& state) {
    const double base = EncodeDate(2026, 1, 1) + 0.6;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HolidayName(base + (i++ % 365)));
    }
}
BENCHMARK(BM_HolidayNameWithTimeOfDay);

} // namespace

BENCHMARK_MAIN();
