// The balloon hint on a real X server: real clicks (XTest) on the balloon never take the focus
// from the window the user works in, clicks outside the balloon's shape reach the window below,
// and the application's tooltip balloon lets every click through.
#include "XTestClient.h"
#include "XvfbSession.h"
#include "widgets/PbHntCtl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "PumpUntil.h"

#include <functional>

static XvfbSession xvfb;

namespace {

// A plain window that counts the presses it receives.
class Target : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class BalloonOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(x.ok());
        under.setGeometry(100, 100, 500, 300);
        under.show();
        under.activateWindow();
        ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &under; }));
        underId = under.windowHandle()->winId();
        ASSERT_TRUE(pumpUntil([&] { return x.inputFocus() == underId; }));
    }

    // Shows the balloon with its rectangle's top-left at (200, 150).
    void showBalloon(TPbHintControl& hint, const QString& text) {
        const QRect r = hint.CalcHintRect(400, text);
        hint.ActivateHint(r.translated(QPoint(200, 150) - r.topLeft()), text);
        ASSERT_TRUE(pumpUntil([&] { return hint.isVisible() && hint.windowHandle()->isExposed(); }));
    }

    XTestClient x{xvfb.display()};
    Target under;
    xcb_window_t underId = 0;
};

TEST_F(BalloonOnXvfb, ClicksNeverTakeTheFocusAndTheCloseButtonCloses) {
    TPbBalloonHintControl hint;
    int clicks = 0;
    hint.setOnClick([&](QObject*) { ++clicks; });
    showBalloon(hint, QStringLiteral("Title|A memo line"));
    const QPoint origin = hint.geometry().topLeft() + TPbHintControl::clientOrigin();

    const QPoint body = origin + QPoint(30, hint.height() / 2);
    x.clickAt(body.x(), body.y());
    ASSERT_TRUE(pumpUntil([&] { return clicks >= 1; }));
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(under.presses, 0);
    EXPECT_EQ(x.inputFocus(), underId);
    EXPECT_EQ(QApplication::activeWindow(), &under);

    const QPoint close = origin + hint.CloseButtonRect().center();
    const int before = clicks;
    x.clickAt(close.x(), close.y());
    EXPECT_TRUE(pumpUntil([&] { return !hint.isVisible(); }));
    EXPECT_EQ(clicks, before);
    EXPECT_EQ(x.inputFocus(), underId);
}

TEST_F(BalloonOnXvfb, OutsideTheShapeClicksReachTheWindowBelow) {
    TPbBalloonHintControl hint;
    hint.CalcHintRect(400, QStringLiteral("1\r2\r3\r4\r5")); // a tall pointer
    showBalloon(hint, QStringLiteral("1\r2\r3\r4\r5"));
    const int B = hint.BalloonYPos();
    ASSERT_GE(B, 10);
    // In the pointer's band, away from the pointer: inside the window's rectangle, outside its shape.
    const QPoint origin = hint.geometry().topLeft() + TPbHintControl::clientOrigin();
    const QPoint gap = origin + QPoint(hint.width() - 30, B / 2);
    ASSERT_TRUE(hint.geometry().contains(gap));
    ASSERT_FALSE(hint.windowRegion().contains(gap - hint.geometry().topLeft()));
    x.moveTo(gap.x(), gap.y());
    EXPECT_EQ(x.childUnderPointer(), underId);
    x.clickAt(gap.x(), gap.y());
    EXPECT_TRUE(pumpUntil([&] { return under.presses == 1; }));
    EXPECT_TRUE(hint.isVisible()); // the click was not the balloon's

    // Inside the shape the balloon gets it (and, without a click handler, closes).
    const QPoint inside = origin + QPoint(30, B + 10);
    x.clickAt(inside.x(), inside.y());
    EXPECT_TRUE(pumpUntil([&] { return !hint.isVisible(); }));
    EXPECT_EQ(under.presses, 1);
}

TEST_F(BalloonOnXvfb, ApplicationTooltipLetsClicksThrough) {
    PbBalloonToolTips* tips = installPbBalloonToolTips();
    under.setToolTip(QStringLiteral("A tooltip of the window"));
    x.moveTo(300, 200);
    ASSERT_TRUE(tips->showHint(&under, QPoint(300, 200)));
    TPbBalloonHintControl* balloon = tips->hintWindow();
    ASSERT_TRUE(pumpUntil([&] { return balloon->isVisible() && balloon->windowHandle()->isExposed(); }));
    const QPoint inside = balloon->geometry().topLeft() + QPoint(30, balloon->BalloonYPos() + 10);
    ASSERT_TRUE(balloon->windowRegion().contains(inside - balloon->geometry().topLeft()));
    x.moveTo(inside.x(), inside.y());
    EXPECT_EQ(x.childUnderPointer(), underId); // the server sees the window below, not the balloon
    x.clickAt(inside.x(), inside.y());
    EXPECT_TRUE(pumpUntil([&] { return under.presses == 1; }));
    // The click itself cancels the tooltip.
    EXPECT_TRUE(pumpUntil([&] { return !balloon->isVisible(); }));
    EXPECT_EQ(x.inputFocus(), underId);
}

} // namespace
