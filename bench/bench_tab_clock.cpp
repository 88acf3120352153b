// One tick of the tab's clock as it runs all day while the calendar is hidden: the caption brought
// to the next second (date part formatted once a day, time each second), the changed letters
// painted into the tab's window on a real X display, flushed, and the X server's answer awaited.
// What the program pays per tick beyond this is the wake-up itself (see bench/idle_cpu.sh for
// the whole process over a minute).
//
// Needs an X display: scripts/bench.sh runs it on a private Xvfb. On any other platform it
// reports an error rather than a figure that leaves painting and flushing out.
#include "edge/TAB_FRM.h"

#include "platform/DateTime.h"
#include "widgets/vyrLabel.h"

#include <QApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchQtMain.h"

namespace {

xcb_connection_t* xConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A round trip: every request sent before it has been carried out by the server.
void waitForServer(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void BM_TabClockTickOnX11(benchmark::State& state) {
    xcb_connection_t* c = xConnection();
    if (!c) {
        state.SkipWithError("needs an X display (QT_QPA_PLATFORM=xcb); scripts/bench.sh provides one");
        return;
    }
    const QString format = QStringLiteral("(ge)yyyy/mm/dd(ddd) hh:nn:ss");
    TFRM_TAB tab;
    tab.SetColor(clBlack);
    tab.SetClock(true, QStringLiteral("Orvane"), format);
    tab.SetClock(false, QStringLiteral("Orvane"), format); // ticks come from the loop below
    tab.SetMode(state.range(0) == 0 ? abeLeft : abeTop);
    tab.move(200, 100);
    tab.show();
    TDateTime t = Now();
    for (int i = 0; i < 5; ++i) { // mapped, exposed and painted once
        QApplication::processEvents();
        waitForServer(c);
    }
    for (auto _ : state) {
        t += 1.0 / 86400.0; // the next second
        tab.RefreshClockAt(t);
        // The update request: paint and flush, as the event loop does after the timer.
        QCoreApplication::sendPostedEvents();
        waitForServer(c);
    }
    state.counters["caption_chars"] = double(tab.LBL_TAB->Caption().size());
}
BENCHMARK(BM_TabClockTickOnX11)->Arg(0)->Arg(1)->ArgName("top")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runQtBenchmarks(argc, argv);
}
