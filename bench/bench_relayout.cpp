// A full re-layout of 24 month frames, as the "back to the first month" button and the date
// change do it (StartMonth to -1 and straight back), with 1,500 memo records present. Target:
// well inside one frame at 60 Hz (16 ms), memo look-ups included.
#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"

#include <QApplication>
#include <QMap>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

class MapMemos : public TDayMemoSource {
public:
    std::optional<TCALDayInfos> ReadDayMemo(TDateTime date) override {
        const auto it = Records.find(int(date));
        if (it == Records.end()) {
            return std::nullopt;
        }
        return *it;
    }
    QMap<int, TCALDayInfos> Records;
};

struct Calendar {
    MapMemos memos;
    TCALSetting setting{[] { return new TFrame_CAL(nullptr); }};
    QWidget host;

    Calendar() {
        const int first = int(EncodeDate(2025, 1, 1));
        for (int i = 0; i < 1500; ++i) {
            TCALDayInfos r;
            r.Mark = QStringLiteral("△");
            r.MarkColor = 0x00FF00;
            r.Memo = QStringLiteral("memo %1").arg(i);
            memos.Records[first + i] = r;
        }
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
