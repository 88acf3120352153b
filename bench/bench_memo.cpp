// Memo look-ups as a re-layout of 24 month frames makes them: ReadDayMemo for every day of 24
// months, with 1,500 memo files in the folder. Days without a file must cost no file-system call.
#include "storage/MemoStore.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct MemoFolder {
    QTemporaryDir tmp;
    QString folder;
    MemoFolder() {
        folder = tmp.filePath(QStringLiteral("memo/"));
        QDir().mkpath(folder);
        // 1,500 one-off files spread over 1990..2030 (every ~10th day), plus 100 yearly files.
        QDate d(1990, 1, 1);
        for (int i = 0; i < 1400; ++i, d = d.addDays(10)) {
            write(MemoFileName(TMemoKind::OneOff, toDateTime(d)), QStringLiteral("個別メモ"));
        }
        QDate y(2001, 1, 3);
        for (int i = 0; i < 100; ++i, y = y.addDays(3)) {
            write(MemoFileName(TMemoKind::Yearly, toDateTime(y)), QStringLiteral("記念日"));
        }
    }
    void write(const QString& name, const QString& section) {
        QFile f(folder + name);
        f.open(QIODevice::WriteOnly);
        const QString text = u'[' + section + QStringLiteral("]\r\nメモ.Count=2\r\nメモ.0=\"first line\"\r\n") +
                             QStringLiteral("メモ.1=\"second, line\"\r\nマーク=\"△\"\r\nマーク色=0x000000FF\r\n");
        f.write("\xff\xfe");
        f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        f.flush();
        // Memo files are written long before they are shown.
        f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    }
};

void BM_ReadDayMemo24Months(benchmark::State& state) {
    MemoFolder mf;
    TMemoStore store(mf.folder);
    const QDate first(2025, 1, 1);
    const TDateTime from = toDateTime(first);
    const TDateTime to = toDateTime(first.addMonths(24));
    int records = 0;
    for (auto _ : state) {
        records = 0;
        for (TDateTime d = from; d < to; d += 1) {
            records += store.ReadDayMemo(d).has_value();
        }
    }
    state.counters["days"] = to - from;
    state.counters["records"] = records;
}
BENCHMARK(BM_ReadDayMemo24Months)->Unit(benchmark::kMillisecond);

// The same months with no memo file among them: only the cached listing is consulted.
void BM_ReadDayMemo24MonthsWithoutMemos(benchmark::State& state) {
    MemoFolder mf;
    TMemoStore store(mf.folder);
    const TDateTime from = toDateTime(QDate(2040, 1, 1));
    const TDateTime to = toDateTime(QDate(2042, 1, 1));
    for (auto _ : state) {
        for (TDateTime d = from; d < to; d += 1) {
            benchmark::DoNotOptimize(store.ReadDayMemo(d));
        }
    }
}
BENCHMARK(BM_ReadDayMemo24MonthsWithoutMemos)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
