// Saving the memo dialog: both halves written (two memo files, each replaced atomically: a
// temporary file, flushed, renamed over the old one under the folder's lock) and the day handed
// to its month frame.
#include "BenchQtMain.h"
#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"
#include "edge/EdgeMemos.h"
#include "edge/MEMO_FRM.h"
#include "storage/MemoStore.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

void BM_SaveBothHalves(benchmark::State& state) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("memo"));
    QDir().mkpath(folder);
    TMemoStore store(folder);
    TCALSetting cal([] { return new TFrame_CAL(nullptr); });
    cal.SetMonths(6);
    EdgeMemos::Host host;
    host.calSetting = &cal;
    host.store = &store;
    EdgeMemos memos(std::move(host));
    const TDateTime day = EncodeDate(2026, 3, 15);
    std::unique_ptr<TFRM_MEMO> dialog = memos.CreateMemoDialog(day);
    int n = 0;
    for (auto _ : state) {
        // A different text each time, so every save really replaces both files.
        dialog->MEMO->setPlainText(QStringLiteral("会議 10:00\n資料を持参 %1\n").arg(n));
        dialog->KMEMO->setPlainText(QStringLiteral("記念日 %1").arg(n++));
        if (!memos.SaveMemoDialog(*dialog, day)) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_SaveBothHalves)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runQtBenchmarks(argc, argv);
}
