// One tick of the tab's clock while the calendar is hidden: the caption rebuilt from the time and
// the turned label painted. It runs once a second all day, so it decides most of what the
// program costs while it waits at the edge (target of the whole program: under 0.2 s of
// processor time a minute).
#include "edge/TAB_FRM.h"

#include "platform/DateTime.h"
#include "widgets/vyrLabel.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "BenchQtMain.h"

namespace {

void BM_TabClockTick(benchmark::State& state) {
    TFRM_TAB tab;
    tab.SetColor(clBlack);
    const QString format = QStringLiteral("(ge)yyyy/mm/dd(ddd) hh:nn:ss");
    tab.LBL_TAB->SetCaption(BuildTabCaption(QStringLiteral("Orvane"), true, format, Now()));
    tab.SetMode(state.range(0) == 0 ? abeLeft : abeTop);
    QImage target(tab.size(), QImage::Format_ARGB32_Premultiplied);
    TDateTime t = Now();
    for (auto _ : state) {
        t += 1.0 / 86400.0; // the next second
        tab.LBL_TAB->SetCaption(BuildTabCaption(QStringLiteral("Orvane"), true, format, t));
        tab.render(&target);
    }
}
BENCHMARK(BM_TabClockTick)->Arg(0)->Arg(1)->ArgName("top")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runQtBenchmarks(argc, argv);
}
