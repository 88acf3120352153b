// The tab clock formats the date and time on every tick; the month titles format once per
// re-layout. These measure one call of each default format (the era lookup goes through the
// cached ICU calendar) against a format without era letters.
#include "platform/FormatDateTime.h"

#include <benchmark/benchmark.h>

namespace {

void formatLoop(benchmark::State& state, const QString& format) {
    TDateTime dt = EncodeDate(2019, 5, 1) + EncodeTime(9, 5, 7, 0);
    QString out;
    for (auto _ : state) {
        const bool ok = FormatDateTime(format, dt, out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out);
        dt += 1.0 / 86400.0; // a new second each call, as the clock would
    }
}

void BM_TabDefaultWithEra(benchmark::State& state) {
    formatLoop(state, QStringLiteral("(ge)yyyy/mm/dd(ddd) hh:nn:ss"));
}
void BM_TitleDefaultWithEra(benchmark::State& state) {
    formatLoop(state, QStringLiteral("yyyy/mm(ge)"));
}
void BM_NoEra(benchmark::State& state) {
    formatLoop(state, QStringLiteral("yyyy/mm/dd(ddd) hh:nn:ss"));
}

BENCHMARK(BM_TabDefaultWithEra);
BENCHMARK(BM_TitleDefaultWithEra);
BENCHMARK(BM_NoEra);

} // namespace

BENCHMARK_MAIN();
