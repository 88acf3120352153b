// The settings dialog as a person meets it, on the display the program runs on (run it on a
// real X server, as settings_dialog.sh and scripts/bench.sh do; offscreen the opening ones still
// run, and BM_ApplyOk is skipped: without a display the hot key is refused, and the error box
// OK then shows would wait for a person):
//
//   BM_OpenSettingsDialog  from choosing "カレンダー設定" to the dialog, its preview and the
//                          preview tab all being shown on the screen (exposed, painted)
//   BM_OpenPlainDialog     reference: a plain Qt dialog with as many controls (43), opened the
//                          same way (a menu action, a modal loop) with two plain companion
//                          windows, to the same point
//   BM_ApplyOk             what OK does in the calendar, the settings file written included
//   BM_SingleKeyWrite      reference: one key written to the same settings file
#include "BenchQtMain.h"
#include "edge/Orvane_FRM.h"
#include "edge/TAB_FRM.h"
#include "platform/Font.h"
#include "settings/SettingCAL_FRM.h"
#include "settings/Setting_FRM.h"
#include "storage/LayeredSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

bool exposed(QWidget* w) {
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// Notes the moment the last of windows() is exposed (its expose event arrives; the widget paints
// it right then): a poll would add its own delay, the more so while the calendar's slide runs.
class ExposeWatch : public QObject {
public:
    std::function<QList<QWidget*>()> windows;
    Clock::time_point shown{};
    bool done = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!done && e->type() == QEvent::Expose && o->isWindowType()) {
            const QList<QWidget*> ws = windows();
            bool all = !ws.isEmpty();
            for (QWidget* w : ws) {
                all = all && exposed(w);
            }
            if (all) {
                shown = Clock::now();
                done = true;
            }
        }
        return false;
    }
};

// Runs trigger (which opens a modal dialog); returns the seconds until windows() are all on the
// screen. close ends the dialog once they are.
double timeToShown(const std::function<void()>& trigger, const std::function<QList<QWidget*>()>& windows,
                   const std::function<void()>& close) {
    ExposeWatch watch;
    watch.windows = windows;
    qApp->installEventFilter(&watch);
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (watch.done) {
            poll.stop();
            close();
        }
    });
    poll.start();
    const auto start = Clock::now();
    trigger();
    qApp->removeEventFilter(&watch);
    return std::chrono::duration<double>(watch.shown - start).count();
}

// Runs the event loop for ms milliseconds.
void runEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The calendar's settling time after it stopped sliding; the plain dialog's reference pauses as
// long between its openings.
constexpr int kRestMs = 100;

// The calendar as a person has it when they open its menu: started as the program starts it
// (the stored face names mapped to installed faces), shown, painted, its tab beside it, its
// start's slide behind the edge over.
struct Calendar {
    QTemporaryDir dir;
    std::unique_ptr<TFRM_ORVANE> w;
    Calendar() {
        InstallFontSubstitutions();
        w = std::make_unique<TFRM_ORVANE>(dir.filePath(QStringLiteral("orvane")));
        w->show();
        w->CurrentLook().save(w->Settings());
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline &&
               !(exposed(w.get()) && (!w->FRM_TAB->isVisible() || exposed(w->FRM_TAB.get())))) {
            runEvents(5);
        }
        // The expose events were painted; the first idle pass lays the window out and slides it.
        runEvents(300);
        rest(deadline);
    }
    // Lets the calendar finish what the last dialog left it doing (coming out and being held
    // again, its slide), as it has when a person next opens the menu.
    void rest(Clock::time_point deadline) {
        while (Clock::now() < deadline && w->Sliding()) {
            runEvents(10);
        }
        runEvents(kRestMs);
    }
};

// Both opening benchmarks open their dialog once untimed first, so that neither pays for what
// the first dialog of a process loads (fonts, styles) in its timings.
void BM_OpenSettingsDialog(benchmark::State& state) {
    Calendar cal;
    const auto open = [&] {
        return timeToShown(
            [&] {
                cal.w->MNU_SETTING->trigger();
                QCoreApplication::processEvents();
            },
            [&]() -> QList<QWidget*> {
                TFRM_SETTING* d = cal.w->SettingDialog();
                if (!d) {
                    return {};
                }
                return {d, d->FRM_SETTINGCAL, d->FRM_TAB};
            },
            [&] { cal.w->SettingDialog()->reject(); });
    };
    open();
    for (auto _ : state) {
        cal.rest(Clock::now() + std::chrono::seconds(5));
        state.SetIterationTime(open());
    }
}
BENCHMARK(BM_OpenSettingsDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A dialog of plain Qt controls in the same numbers and kinds as the settings dialog.
class PlainDialog : public QDialog {
public:
    QWidget* companion1;
    QWidget* companion2;
    PlainDialog() : QDialog(nullptr, Qt::Window) {
        setAttribute(Qt::WA_QuitOnClose, false);
        setWindowModality(Qt::ApplicationModal);
        setFixedSize(465, 179);
        for (int i = 0; i < 12; ++i) {
            (new QLabel(QStringLiteral("ラベル"), this))->move(6, 6 + i * 10);
        }
        for (int i = 0; i < 6; ++i) {
            (new QLineEdit(this))->setGeometry(80, 2 + i * 22, 60, 20);
        }
        for (int i = 0; i < 3; ++i) {
            auto* c = new QComboBox(this);
            c->addItems({QStringLiteral("a"), QStringLiteral("b")});
            c->setGeometry(186, 2 + i * 22, 100, 20);
        }
        (new QSlider(Qt::Horizontal, this))->setGeometry(152, 70, 150, 21);
        (new QCheckBox(QStringLiteral("影付き"), this))->move(340, 120);
        for (int i = 0; i < 20; ++i) {
            (new QPushButton(QStringLiteral("%1").arg(i), this))->setGeometry(20 * i, 150, 20, 21);
        }
        companion1 = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        companion1->resize(300, 230);
        companion2 = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint);
        companion2->resize(20, 200);
    }
    ~PlainDialog() override { delete companion1; }

protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        companion1->move(x(), y() + height());
        companion1->show();
        companion2->move(x() + 300, y() + height() + 5);
        companion2->show();
    }
};

void BM_OpenPlainDialog(benchmark::State& state) {
    QWidget owner;
    QAction action;
    PlainDialog* current = nullptr;
    QObject::connect(
        &action, &QAction::triggered, &owner,
        [&] {
            auto d = std::make_unique<PlainDialog>();
            current = d.get();
            d->exec();
            current = nullptr;
        },
        Qt::QueuedConnection);
    const auto open = [&] {
        return timeToShown(
            [&] {
                action.trigger();
                QCoreApplication::processEvents();
            },
            [&]() -> QList<QWidget*> {
                if (!current) {
                    return {};
                }
                return {current, current->companion1, current->companion2};
            },
            [&] { current->reject(); });
    };
    open();
    for (auto _ : state) {
        runEvents(kRestMs);
        state.SetIterationTime(open());
    }
}
BENCHMARK(BM_OpenPlainDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ApplyOk(benchmark::State& state) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        state.SkipWithError("needs a display: offscreen, OK's hot key is refused and its error box waits");
        return;
    }
    Calendar cal;
    TFRM_SETTINGCAL preview;
    TFRM_SETTING dialog(&preview, cal.w.get());
    CalendarLook look = cal.w->CurrentLook();
    int n = 0;
    for (auto _ : state) {
        // A different opacity each time, so that the file really changes.
        state.PauseTiming();
        look.AlphaBlendValue = 100 + (n++ % 100);
        dialog.LoadFrom(look);
        state.ResumeTiming();
        cal.w->ApplySettingsDialog(dialog);
    }
}
BENCHMARK(BM_ApplyOk)->Unit(benchmark::kMillisecond);

void BM_SingleKeyWrite(benchmark::State& state) {
    Calendar cal;
    int n = 0;
    for (auto _ : state) {
        cal.w->Settings().WriteInt(SettingId::AlphaBlendValue, 100 + (n++ % 100));
    }
}
BENCHMARK(BM_SingleKeyWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runQtBenchmarks(argc, argv);
}
