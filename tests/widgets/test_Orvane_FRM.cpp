// The main window on the offscreen platform: what start-up builds from an empty folder, and
// paging by the arrow keys and the buttons.
#include "edge/Orvane_FRM.h"

#include "FakeWindowService.h"
#include "calendar/CALSetting.h"
#include "calendar/CustomFrame_CAL.h"
#include "storage/IniVx.h"
#include "widgets/PbHntCtl.h"
#include "widgets/QenButton.h"
#include "widgets/QenCommon.h"
#include "widgets/QenLabel.h"
#include "widgets/UserMessage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    FakeWindowService desk;
    QTemporaryDir dir;
    std::unique_ptr<TFRM_ORVANE> w;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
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

} // namespace
