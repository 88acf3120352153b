// A full re-layout of 24 month frames, as the "back to the first month" button and the date
// change do it (StartMonth to -1 and straight back), with 1,500 memo files present. Target:
// well inside one frame at 60 Hz (16 ms), memo look-ups included.
#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"
#include "calendar/MonthGrid.h"

#include "storage/MemoStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchQtMain.h"

namespace {

// 1,500 memo files written through the memo store: one-off memos on 1,400 of the days around
// today (nearly every day shown has one, the worst case for reading and drawing marks) and 100
// yearly memos.
struct MemoFolder {
    QTemporaryDir tmp;
    QString folder = tmp.filePath(QStringLiteral("memo/"));

    MemoFolder() {
        TMemoStore store{folder};
        const QDate today = toQDate(Date());
        QDate d = today.addDays(-700);
        const QStringList lines{QStringLiteral("first line"), QStringLiteral("second, line")};
        for (int i = 0; i < 1400; ++i, d = d.addDays(1)) {
            store.WriteMemoEntry(TMemoKind::OneOff, toDateTime(d), lines, QStringLiteral("△"), 0x00FF00);
        }
        QDate y(2001, 1, 3);
        for (int i = 0; i < 100; ++i, y = y.addDays(3)) {
            store.WriteMemoEntry(TMemoKind::Yearly, toDateTime(y), lines, QStringLiteral("◇"), 0xFF8000);
        }
        // Memo files are written long before they are shown: a fresh store sees them as a
        // running program would.
        const QDateTime old = QDateTime::currentDateTime().addDays(-1);
        for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files)) {
            QFile f(fi.filePath());
            if (f.open(QIODevice::ReadWrite)) {
                f.setFileTime(old, QFileDevice::FileModificationTime);
            }
        }
    }
};

// Written once for the whole run (writing 1,500 files takes a while on a busy machine).
const MemoFolder& memoFolder() {
    static const MemoFolder folder;
    return folder;
}

struct Calendar {
    TMemoStore memos{memoFolder().folder};
    TCALSetting setting{[] { return new TFrame_CAL(nullptr); }};
    QWidget host;

    Calendar() {
        setting.SetMemoSource(&memos);
        setting.SetFormatYM(QStringLiteral("yyyy/mm(ge)"));
        setting.SetMonths(24);
        setting.Changed();
        int y = 0;
        for (TCustomFrame_CAL* f : setting.Frame_CAL()) {
            f->setParent(&host);
            f->move(0, y);
            y += f->height();
        }
        host.resize(160, y);
    }
    ~Calendar() {
        for (TCustomFrame_CAL* f : setting.Frame_CAL()) {
            f->setParent(nullptr);
        }
    }
    // Alternates between the centred start (a year back) and "this month", so every frame
    // really moves to another month and rebuilds, as after paging or at the date change.
    void relayout() {
        const int next = setting.StartMonth() == 0 ? 1 : 0;
        setting.SetStartMonth(-1);
        setting.SetStartMonth(next);
    }
};

void BM_Relayout24Months(benchmark::State& state) {
    Calendar c;
    for (auto _ : state) {
        c.relayout();
    }
    // Proof that the memos were really read: days shown with a record attached.
    int withMemo = 0;
    for (TCustomFrame_CAL* f : c.setting.Frame_CAL()) {
        const MonthGrid* g = static_cast<TFrame_CAL*>(f)->StringGrid;
        for (int col = 0; col < MonthGrid::ColCount; ++col) {
            for (int row = 1; row < MonthGrid::RowCount; ++row) {
                withMemo += g->Objects(col, row) != nullptr;
            }
        }
    }
    state.counters["days_with_memo"] = withMemo;
}
BENCHMARK(BM_Relayout24Months)->Unit(benchmark::kMillisecond);

// The same, followed by painting all 24 frames (what the person waits for).
void BM_Relayout24MonthsAndPaint(benchmark::State& state) {
    Calendar c;
    QPixmap target(c.host.size());
    for (auto _ : state) {
        c.relayout();
        c.host.render(&target);
    }
}
BENCHMARK(BM_Relayout24MonthsAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runQtBenchmarks(argc, argv);
}
