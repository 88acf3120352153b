// The main window's own pointer loops and the monitor command on the offscreen platform with two
// monitors side by side: dragging along the edge, the inner size grip, and moving to the other
// monitor with the tab's offset scaled by the monitors' densities.
#include "edge/Orvane_FRM.h"

#include "FakeWindowService.h"
#include "PumpUntil.h"
#include "calendar/CALSetting.h"
#include "calendar/CustomFrame_CAL.h"
#include "edge/TAB_FRM.h"
#include "storage/IniVx.h"
#include "widgets/QenHighDPI.h"
#include "widgets/QenLabel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// LEFT 1280x1024 at 96 DPI, RIGHT 1280x1024 at 144 DPI to its right. Set before the test main
// creates the application.
[[maybe_unused]] const bool kScreensConfigured = [] {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ORVANE_FIXTURES "/edge/two_monitors.json");
    return true;
}();

void send(QWidget* to, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(to->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

class PlacementTest : public ::testing::Test {
protected:
    FakeWindowService desk;
    QTemporaryDir dir;
    std::unique_ptr<TFRM_ORVANE> w;

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        ASSERT_TRUE(dir.isValid());
        setWindowServiceForTesting(&desk);
        w = std::make_unique<TFRM_ORVANE>(dir.filePath(QStringLiteral("orvane")));
    }
    void TearDown() override {
        w.reset();
        setWindowServiceForTesting(nullptr);
    }

    // Out of full-edge mode: the window is only as long as its months.
    void notFullEdge() {
        w->MNU_FIXSIZE->setChecked(false);
        w->ApplyEdgeLayout();
        // A shown window learns its new size from the window system.
        QCoreApplication::processEvents();
        ASSERT_LT(w->height(), 1024);
    }
    QWidget* grid() const {
        return w->CALSetting->Frame_CAL().first()->findChild<QWidget*>(QStringLiteral("StringGrid"));
    }
};

TEST_F(PlacementTest, DragAlongTheEdgeHoldsAndStaysOnTheEdgeInsideTheMonitor) {
    ASSERT_NO_FATAL_FAILURE(notFullEdge());
    const int height = w->height();
    const QPoint press = w->PNL_CAL->mapToGlobal(QPoint(60, 40));
    const QPoint start = w->pos();
    // The press reaches the form through the calendar panel (a day passes it on as well).
    send(grid(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(w->SCActive());
    EXPECT_TRUE(w->Dragging());

    struct Step {
        QPoint by;
        int y; // expected window top
    };
    const Step steps[] = {
        {{300, 200}, start.y() + 200}, // sideways motion does not leave the edge
        {{0, 5000}, 1024 - height},    // not below the monitor
        {{-40, -5000}, 0},             // not above it
    };
    for (const Step& s : steps) {
        send(w.get(), QEvent::MouseMove, press + s.by, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(w->x(), 0) << s.by.x() << "," << s.by.y();
        EXPECT_EQ(w->y(), s.y) << s.by.x() << "," << s.by.y();
        // The tab stays against the window's inner side.
        EXPECT_EQ(w->FRM_TAB->x(), w->x() + w->width());
    }
    send(w.get(), QEvent::MouseMove, press + QPoint(0, 300), Qt::NoButton, Qt::LeftButton);
    send(w.get(), QEvent::MouseButtonRelease, press + QPoint(0, 300), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w->Dragging());
    EXPECT_TRUE(w->SCActive());
    // On release the tab is brought within the window's extent along the edge.
    EXPECT_GE(w->FRM_TAB->y(), w->y());
    EXPECT_LE(w->FRM_TAB->y() + w->FRM_TAB->height(), w->y() + w->height());

    // Once released, a move without the button moves nothing.
    const QPoint held = w->pos();
    send(w.get(), QEvent::MouseMove, press + QPoint(0, 500), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w->pos(), held);
}

TEST_F(PlacementTest, FullEdgeModeDoesNotDragAndADoubleClickStillReachesTheDay) {
    ASSERT_TRUE(w->MNU_FIXSIZE->isChecked());
    int doubleClicks = 0;
    w->CALSetting->SetOnDayDblClick([&](QObject*, TDateTime) { ++doubleClicks; });
    const QPoint day = grid()->mapToGlobal(QPoint(grid()->width() / 2, grid()->height() / 2));
    send(grid(), QEvent::MouseButtonPress, day, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(w->Dragging());
    EXPECT_FALSE(w->SCActive());
    send(grid(), QEvent::MouseButtonRelease, day, Qt::LeftButton, Qt::NoButton);

    // Out of full-edge mode a press starts a drag, but without a move it stays a click: the
    // double click that follows opens the day.
    ASSERT_NO_FATAL_FAILURE(notFullEdge());
    const QPoint day2 = grid()->mapToGlobal(QPoint(grid()->width() / 2, grid()->height() / 2));
    const QPoint before = w->pos();
    send(grid(), QEvent::MouseButtonPress, day2, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(w->Dragging());
    send(grid(), QEvent::MouseButtonRelease, day2, Qt::LeftButton, Qt::NoButton);
    send(w.get(), QEvent::MouseButtonRelease, day2, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w->Dragging());
    send(grid(), QEvent::MouseButtonDblClick, day2, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(w->pos(), before);
}

TEST_F(PlacementTest, InnerGripSnapsTheDraggedWidthToWholeCells) {
    // Shown and held out (as the hot key does), so that size changes run the resize handler,
    // which snaps to whole cells.
    w->show();
    QCoreApplication::processEvents();
    w->HookHotKeyHotKey(0);
    // The slides run from the event loop; the calendar is out once they are over.
    ASSERT_TRUE(pumpUntil([&] { return !w->Sliding(); }));
    ASSERT_TRUE(w->FRM_TAB->MoveOK);
    ASSERT_TRUE(w->SCActive());
    ASSERT_NO_FATAL_FAILURE(notFullEdge());
    ASSERT_EQ(w->width(), 170);
    // At the left edge only the right grip resizes, and only it shows a resize cursor.
    EXPECT_TRUE(w->LBL_SIZE_R->isEnabled());
    EXPECT_FALSE(w->LBL_SIZE_L->isEnabled());
    EXPECT_EQ(w->LBL_SIZE_R->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_FALSE(w->LBL_SIZE_L->testAttribute(Qt::WA_SetCursor));

    w->CALSetting->SetStatus(QStringLiteral("x"));
    const QPoint press = w->LBL_SIZE_R->mapToGlobal(QPoint(2, 50));
    send(w->LBL_SIZE_R, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(w->Sizing());
    EXPECT_FALSE(w->Dragging()); // the grip's press is not a drag of the form
    send(w.get(), QEvent::MouseMove, press + QPoint(80, 30), Qt::NoButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    // 170 + 80 = 250: cells (250 - 12) div 7 = 34 wide, 21 high; the window fits them: 254.
    EXPECT_EQ(w->width(), 254);
    EXPECT_EQ(w->CALSetting->CellWidth(), 34);
    EXPECT_EQ(w->CALSetting->CellHeight(), 21);
    EXPECT_EQ(w->x(), 0);
    EXPECT_TRUE(w->CALSetting->Status().isEmpty()); // a move on the grip clears the day status
    send(w.get(), QEvent::MouseButtonRelease, press + QPoint(80, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w->Sizing());
    // Still one column of months.
    for (TCustomFrame_CAL* f : w->CALSetting->Frame_CAL()) {
        EXPECT_EQ(f->x(), 0);
    }
    EXPECT_EQ(w->width(), 254);
}

TEST_F(PlacementTest, PointerOverTheBareCalendarPanelClearsTheDayStatusButNotOverTheStatusLine) {
    // Full-edge mode: below the six months the calendar panel is bare.
    const QPoint bare = w->PNL_CAL->mapToGlobal(QPoint(40, w->PNL_CAL->height() - 20));
    ASSERT_EQ(w->childAt(w->mapFromGlobal(bare)), w->PNL_CAL);
    w->CALSetting->SetStatus(QStringLiteral("memo"));
    send(w->LBL_STATUS, QEvent::MouseMove, w->LBL_STATUS->mapToGlobal(QPoint(20, 5)), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w->CALSetting->Status(), "memo");
    send(w->PNL_CAL, QEvent::MouseMove, bare, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(w->CALSetting->Status().isEmpty());
}

TEST_F(PlacementTest, MonitorCommandMovesToTheOtherMonitorAndStoresTheNumber) {
    w->RebuildMonitorMenu();
    const QList<QAction*> items = w->MNU_MONITOR->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isEnabled());
    EXPECT_TRUE(w->MNU_SLIDE->isEnabled());

    w->FRM_TAB->move(w->FRM_TAB->x(), w->y() + 100);
    items[1]->trigger();
    EXPECT_EQ(w->MNU_MONITOR_Tag, 2);
    EXPECT_EQ(w->pos(), QPoint(1280, 0));
    EXPECT_EQ(w->height(), 1024);
    // 100 px at 96 DPI is 150 px at 144 DPI; the tab sits against the window on the new monitor.
    EXPECT_EQ(w->FRM_TAB->y(), w->y() + 150);
    EXPECT_EQ(w->FRM_TAB->x(), w->x() + w->width());
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[1]->isEnabled());
    // The right monitor has another density: the next idle pass lays the window out for it.
    EXPECT_TRUE(w->QenHighDPI->DPIChangeScale);
    w->QenHighDPI->DPIChangeScale = false;
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[0]->isEnabled());
    // The left monitor adjoins the new monitor's left edge: no auto-hide there.
    EXPECT_FALSE(w->MNU_SLIDE->isEnabled());
    {
        TIniVx f;
        f.SetFileName(w->IniVx->FileName());
        EXPECT_EQ(f.ReadInt(QStringLiteral("設定#2560x1024(2)"), QStringLiteral("表示モニター"), -1), 2);
    }

    // And back: the offset shrinks again (150 * 96 / 144 = 100).
    items[0]->trigger();
    EXPECT_EQ(w->MNU_MONITOR_Tag, 1);
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    EXPECT_EQ(w->FRM_TAB->y(), w->y() + 100);
    EXPECT_TRUE(w->MNU_SLIDE->isEnabled());
}

} // namespace
