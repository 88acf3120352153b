// The main window on the offscreen platform: what start-up builds from an empty folder, and
// paging by the arrow keys and the buttons.
#include "edge/Orvane_FRM.h"

#include "FakeWindowService.h"
#include "PumpUntil.h"
#include "calendar/CALSetting.h"
#include "calendar/CustomFrame_CAL.h"
#include "edge/IdleScheduler.h"
#include "edge/StatusLine.h"
#include "edge/TAB_FRM.h"
#include "platform/os/SystemService.h"
#include "storage/IniVx.h"
#include "widgets/PbHntCtl.h"
#include "widgets/QenButton.h"
#include "widgets/QenCommon.h"
#include "widgets/QenLabel.h"
#include "widgets/UserMessage.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    FakeWindowService desk;
    QTemporaryDir dir;
    std::unique_ptr<TFRM_ORVANE> w;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The faces the program maps its stored font names to at start.
        InstallFontSubstitutions();
        setWindowServiceForTesting(&desk);
        w = std::make_unique<TFRM_ORVANE>(dir.filePath(QStringLiteral("orvane")));
    }
    void TearDown() override {
        w.reset();
        setWindowServiceForTesting(nullptr);
    }

    TDateTime firstMonth() const { return w->CALSetting->Frame_CAL().first()->YM(); }
    void key(int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w->BTN_NOW, &press);
    }
};

TEST_F(MainWindowTest, StartsWithSixMonthsAtTheLeftEdgeAndTheVersionText) {
    EXPECT_EQ(w->objectName(), "FRM_ORVANE");
    EXPECT_EQ(w->windowTitle(), "Orvane");
    EXPECT_EQ(w->Tag, 0);
    EXPECT_EQ(w->Edge(), abeLeft);
    ASSERT_EQ(w->CALSetting->Months(), 6);
    for (TCustomFrame_CAL* f : w->CALSetting->Frame_CAL()) {
        EXPECT_EQ(f->parentWidget(), w->PNL_CAL);
    }
    EXPECT_EQ(w->CALSetting->CellWidth(), 22);
    EXPECT_EQ(w->CALSetting->CellHeight(), 14);
    EXPECT_EQ(w->width(), 170); // 7 x 22 snapped with the grips and the panel's margin
    EXPECT_EQ(w->LBL_STATUS->Caption(), "Orvane Ver 2.30.46");
    EXPECT_EQ(w->MNU_VER->text(), "Orvane Ver 2.30.46");
    EXPECT_TRUE(QFileInfo(w->DataFolder()).isDir());
    EXPECT_TRUE(w->DataFolder().startsWith(dir.path()));
    // The class other instances look for was set on our native window.
    ASSERT_FALSE(desk.classesSet.isEmpty());
    EXPECT_EQ(desk.classesSet.first(), "TFRM_ORVANE");
    // Design states of the menu items.
    EXPECT_TRUE(w->MNU_SLIDE->isChecked());
    EXPECT_TRUE(w->MNU_FIXSIZE->isChecked());
    EXPECT_FALSE(w->MNU_STARTPOS->isChecked());
    EXPECT_TRUE(w->MNU_TAG->isChecked());
    EXPECT_TRUE(w->MNU_TAG_DATETIME->isChecked());
    EXPECT_EQ(w->MNU_SLIDETIME->text(), "開閉速度 120ms");
    EXPECT_EQ(w->MNU_ResponseTime->text(), "反応速度 500ms");
    EXPECT_EQ(w->MNU_CLOSE->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(w->BTN_PAGE_LAST->property("Hint").toString(), "6ヶ月前を表示");
}

TEST_F(MainWindowTest, ArrowKeysAndButtonsPageAndNowReturns) {
    const QDate start = toQDate(firstMonth());
    struct Step {
        int key;
        int months;
    };
    const Step steps[] = {{Qt::Key_Left, -6}, {Qt::Key_Right, 0}, {Qt::Key_Up, -1}, {Qt::Key_Down, 0}};
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(toQDate(firstMonth()), start.addMonths(s.months)) << "key " << s.key;
    }
    w->BTN_YEAR_NEXT->click();
    EXPECT_EQ(toQDate(firstMonth()), start.addMonths(12));
    w->BTN_MONTH_LAST->click();
    EXPECT_EQ(toQDate(firstMonth()), start.addMonths(11));
    w->BTN_NOW->click();
    EXPECT_EQ(toQDate(firstMonth()), start);
}

TEST_F(MainWindowTest, HintsAreBalloonsTenPixelsLeftAndTwentyBelowThePointer) {
    PbBalloonToolTips* tips = installPbBalloonToolTips();
    TPbBalloonHintControl* balloon = tips->hintWindow();
    QWidget control;
    control.setGeometry(100, 100, 200, 100);
    control.setToolTip(QStringLiteral("2026/12/15 のメモ"));
    control.show();
    ASSERT_TRUE(tips->showHint(&control, QPoint(400, 300)));
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    const QRect need = balloon->CalcHintRect(screenWidth, control.toolTip());
    EXPECT_EQ(balloon->geometry().topLeft(), QPoint(390, 320) + need.topLeft());
    control.setToolTip(QString());
    EXPECT_FALSE(tips->showHint(&control, QPoint(400, 300)));
    EXPECT_FALSE(balloon->isVisible());
}

TEST_F(MainWindowTest, ACommandWhoseSettingsWriteIsRefusedShowsTheErrorAndTheProgramGoesOn) {
    QStringList boxes;
    setMessageHookForTesting([&](const QString& title, const QString& text) { boxes << title + u'|' + text; });
    // The settings file cannot be replaced: read-only, and a folder where it was (which refuses
    // every write, for the superuser as well).
    const QString ini = w->IniVx->FileName();
    ASSERT_FALSE(ini.isEmpty());
    QFile::setPermissions(ini, QFile::ReadOwner);
    ASSERT_TRUE(QFile::remove(ini) || !QFile::exists(ini));
    ASSERT_TRUE(QDir().mkpath(ini));

    const bool before = w->MNU_TAG_DATETIME->isChecked();
    w->MNU_TAG_DATETIME->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("エラー|"))) << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(ini)) << boxes.first().toStdString();
    // The choice still took effect, and the window goes on: the next command runs (and reports
    // its own refusal), paging still works.
    EXPECT_NE(w->MNU_TAG_DATETIME->isChecked(), before);
    w->MNU_TAG_DATETIME->trigger();
    EXPECT_EQ(w->MNU_TAG_DATETIME->isChecked(), before);
    EXPECT_EQ(boxes.size(), 2);
    const QDate start = toQDate(firstMonth());
    key(Qt::Key_Down);
    EXPECT_EQ(toQDate(firstMonth()), start.addMonths(1));
    setMessageHookForTesting({});
}

QDateTime fixedNow() {
    return QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7));
}

QDateTime fixedNowOneSecondLater() {
    return fixedNow().addSecs(1);
}

TEST_F(MainWindowTest, StatusLineShowsTheVersionUntilTheFirstMouseMoveThenTheClock) {
    setClockForTesting(&fixedNow);
    w->ApplicationEventsIdle();
    EXPECT_EQ(w->LBL_STATUS->Caption(), "Orvane Ver 2.30.46");
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->PNL_CAL, &move);
    w->ApplicationEventsIdle();
    const QString admin = QenCommon().RunIsAdmin() ? QStringLiteral(" *管理者として実行中") : QString();
    EXPECT_EQ(w->LBL_STATUS->Caption(), "2026/12/15 09:05:07" + admin);
    // The next second shows at the next pass, however soon that pass comes.
    setClockForTesting(&fixedNowOneSecondLater);
    w->ApplicationEventsIdle();
    EXPECT_EQ(w->LBL_STATUS->Caption(), "2026/12/15 09:05:08" + admin);
    // A button's hint takes the line while set, and gives it back to the clock within the same
    // second.
    w->CALSetting->SetStatus(QStringLiteral("1年前を表示"));
    w->ApplicationEventsIdle();
    EXPECT_EQ(w->LBL_STATUS->Caption(), "1年前を表示");
    w->CALSetting->SetStatus(QString());
    w->ApplicationEventsIdle();
    EXPECT_EQ(w->LBL_STATUS->Caption(), "2026/12/15 09:05:08" + admin);
    setClockForTesting(nullptr);
}

// At a vertical edge the status line is centred across the whole window for every text it
// shows: the version, the clock, a button's hint and a holiday name.
TEST_F(MainWindowTest, StatusLineSpansTheWindowAndIsCentredForEveryText) {
    setClockForTesting(&fixedNow);
    ASSERT_EQ(w->Edge(), abeLeft);
    auto expectSpansTheWindow = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(w->LBL_STATUS->Alignment(), taCenter);
        EXPECT_EQ(w->LBL_STATUS->x(), 0);
        EXPECT_EQ(w->LBL_STATUS->width(), w->width());
    };
    w->ApplicationEventsIdle();
    expectSpansTheWindow("version");
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->PNL_CAL, &move);
    w->ApplicationEventsIdle();
    ASSERT_TRUE(w->LBL_STATUS->Caption().startsWith(QStringLiteral("2026/12/15")));
    expectSpansTheWindow("clock");
    for (const char* text : {"1年前を表示", "元日", "x"}) {
        w->CALSetting->SetStatus(QString::fromUtf8(text));
        w->ApplicationEventsIdle();
        ASSERT_EQ(w->LBL_STATUS->Caption(), QString::fromUtf8(text));
        expectSpansTheWindow(text);
    }
    setClockForTesting(nullptr);
}

// The machine's own answers, except that the process runs as administrator.
struct AdministratorSystem : SystemService {
    std::unique_ptr<SystemService> real = createPlatformSystemService();
    bool isAdministrator() override { return true; }
    QString userName() override { return real->userName(); }
    QString computerName() override { return real->computerName(); }
    SystemVersion version() override { return real->version(); }
    int lastErrorCode() override { return real->lastErrorCode(); }
    QString errorText(int code) override { return real->errorText(code); }
    QString shortPathName(const QString& path) override { return real->shortPathName(path); }
    QString longPathName(const QString& path) override { return real->longPathName(path); }
    QString executablePath() override { return real->executablePath(); }
};

// As administrator in the 170 px window, the whole mark is drawn within the line's margins: the
// clock gives way, the status itself stays the whole text.
TEST_F(MainWindowTest, AdministratorMarkIsReadableInTheNarrowWindow) {
    AdministratorSystem admin;
    setSystemServiceForTesting(&admin);
    setClockForTesting(&fixedNow);
    ASSERT_EQ(w->width(), 170);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->PNL_CAL, &move);
    w->ApplicationEventsIdle();
    const QString mark = QString::fromUtf16(kAdminMark);
    EXPECT_EQ(w->LBL_STATUS->Caption(), "2026/12/15 09:05:07" + mark);
    const QString shown = w->LBL_STATUS->ShownText();
    EXPECT_TRUE(shown.endsWith(mark)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("09:05"))) << shown.toStdString();
    const int room = w->LBL_STATUS->width() - w->LBL_STATUS->LeftMargins() - w->LBL_STATUS->RightMargins();
    EXPECT_LE(QFontMetrics(w->LBL_STATUS->Font().toQFont()).horizontalAdvance(shown), room) << shown.toStdString();
    // A hint takes the line as it is.
    w->CALSetting->SetStatus(QStringLiteral("1年前を表示"));
    w->ApplicationEventsIdle();
    EXPECT_EQ(w->LBL_STATUS->ShownText(), "1年前を表示");
    setClockForTesting(nullptr);
    setSystemServiceForTesting(nullptr);
}

// The status clock with the administrator mark is measured with the pieces the line keeps to
// draw it: each text measures as the whole text does, in the line's font and in another one taken
// after it.
TEST(StatusLineWidths, TextsMeasuredInPiecesMeasureAsWholeTexts) {
    const QString mark = QString::fromUtf16(kAdminMark);
    TQenLabel line;
    for (const auto& [family, height] : {std::pair{"DejaVu Sans", -12}, std::pair{"DejaVu Serif", -17}}) {
        TFont f;
        f.Name = QString::fromLatin1(family);
        f.Height = height;
        line.SetFont(f);
        const QFontMetrics fm(line.DrawnFont());
        for (int pass = 0; pass < 2; ++pass) { // measured, then from what was kept
            for (const QString& clock :
                 {QStringLiteral("2026/12/15 09:05:07"), QStringLiteral("12/31 23:59:59"), QStringLiteral("10:11:17"),
                  QStringLiteral("00:00"), QStringLiteral("2027/01/01 00:00:00")}) {
                const QString text = clock + mark;
                EXPECT_EQ(qRound(line.LineWidth(text)), fm.horizontalAdvance(text))
                    << family << " " << text.toStdString();
            }
        }
    }
}

} // namespace

namespace {

// The machine's own answers, except that the process runs as an ordinary user.
struct UserSystem : AdministratorSystem {
    bool isAdministrator() override { return false; }
};

// Runs the event loop as the program does, idle passes included, until check() holds (false:
// timeoutMs passed first).
bool waitInLoop(const std::function<bool()>& check, int timeoutMs) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (check()) {
            loop.quit();
        }
    });
    look.start(50);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return check();
}

QImage shownBy(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage fullPaintOf(QWidget* window) {
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Held out by the hot key with the status line showing the clock, as a user and as an
// administrator (whose mark shortens the clock): once a second has changed nothing but the clocks,
// the next ones are put on the windows as drawn ahead, and each window's picture (what an exposure
// shows again) is what a full paint shows. A day under the pointer takes the line the full way.
TEST_F(MainWindowTest, HeldClocksTickAsDrawnAheadAndShowWhatAFullPaintShows) {
    w->show();
    // Shown, the program settles in its first idle pass (which takes the display's density).
    int passes = 0;
    QObject::connect(w->ApplicationEvents, &IdleScheduler::idle, w.get(), [&] { ++passes; });
    ASSERT_TRUE(waitInLoop([&] { return passes > 0 && !w->Sliding(); }, 3000));
    const auto hotKey = [&](bool out) {
        w->HookHotKeyHotKey(0);
        return pumpUntil([&] { return !w->Sliding() && w->SCActive() == out && w->FRM_TAB->MoveOK == out; });
    };
    ASSERT_TRUE(w->FRM_TAB->ClockRunning());
    const WindowId mainId = WindowId(w->winId());
    const QRegularExpression clock(
        QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d( \\*管理者として実行中)?$"));
    // Waits for the status line's next second and compares what both windows show with a full
    // paint; counts the tab's seconds drawn ahead and the status line's pictures put.
    int tabAhead = 0, statusPuts = 0;
    const auto nextSecond = [&] {
        const QString last = w->LBL_STATUS->Caption();
        const qsizetype before = desk.puts.size();
        ASSERT_TRUE(waitInLoop([&] { return w->LBL_STATUS->Caption() != last; }, 5000)) << last.toStdString();
        QCoreApplication::processEvents();
        const QString caption = w->LBL_STATUS->Caption();
        const QImage full = fullPaintOf(w.get());
        EXPECT_TRUE(shownBy(w.get()) == full) << caption.toStdString();
        EXPECT_TRUE(shownBy(w->FRM_TAB.get()) == fullPaintOf(w->FRM_TAB.get())) << caption.toStdString();
        for (qsizetype i = before; i < desk.puts.size(); ++i) {
            const FakeWindowService::Put& put = desk.puts[i];
            if (put.window == mainId) {
                ++statusPuts;
                EXPECT_TRUE(put.image.convertToFormat(QImage::Format_RGB32) ==
                            full.copy(QRect(put.at, put.image.size())))
                    << caption.toStdString();
            }
        }
        tabAhead += w->FRM_TAB->LastTickDrawnAhead();
    };

    for (bool administrator : {false, true}) {
        SCOPED_TRACE(administrator ? "administrator" : "user");
        AdministratorSystem admin;
        UserSystem user;
        setSystemServiceForTesting(administrator ? static_cast<SystemService*>(&admin) : &user);
        ASSERT_TRUE(hotKey(true));
        // No day or button under the pointer.
        w->CALSetting->SetStatus(QString());
        tabAhead = statusPuts = 0;
        // Until three seconds have come drawn ahead (the first, a minute's first, and one late on
        // a busy machine take the full way); every second is compared.
        for (int i = 0; i < 12 && (tabAhead < 3 || (!administrator && statusPuts < 3)); ++i) {
            ASSERT_NO_FATAL_FAILURE(nextSecond());
            EXPECT_TRUE(clock.match(w->LBL_STATUS->Caption()).hasMatch()) << w->LBL_STATUS->Caption().toStdString();
        }
        EXPECT_GE(tabAhead, 3);
        if (!administrator) {
            EXPECT_GE(statusPuts, 3);
        }
        if (administrator) {
            // A day under the pointer: its name, through the toolkit.
            w->CALSetting->SetStatus(QStringLiteral("元日"));
            statusPuts = 0;
            ASSERT_NO_FATAL_FAILURE(nextSecond());
            EXPECT_EQ(w->LBL_STATUS->Caption(), "元日");
            EXPECT_EQ(statusPuts, 0);
            w->CALSetting->SetStatus(QString());
        }
        ASSERT_TRUE(hotKey(false));
        setSystemServiceForTesting(nullptr);
    }
}

} // namespace
