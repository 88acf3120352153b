#include "edge/TAB_FRM.h"

#include "FakeWindowService.h"
#include "edge/EdgeEvents.h"
#include "widgets/UserMessage.h"
#include "widgets/vyrLabel.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QDateTime g_now;
QDateTime fakeNow() {
    return g_now;
}

bool waitFor(const std::function<bool()>& check, int timeoutMs = 3000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!check()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Counts the notifications the tab forwards.
class MainStandIn : public QWidget {
public:
    int enters = 0;
    int leaves = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == CM_MOUSEENTER) {
            ++enters;
            return true;
        }
        if (e->type() == CM_MOUSELEAVE) {
            ++leaves;
            return true;
        }
        return QWidget::event(e);
    }
};

// The bounding box of the pixels that differ from the background.
QRect inkBox(const QImage& img, QColor background) {
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixelColor(x, y) != background) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

class TabTest : public ::testing::Test {
protected:
    FakeWindowService desk;
    TFRM_TAB tab{nullptr, &desk};
    MainStandIn main;

    void TearDown() override { setClockForTesting(nullptr); }

    // The clock running on the fake clock from 09:05:07, drawing ahead while wanted says so.
    void runClockDrawingAhead(std::function<bool()> wanted) {
        tab.SetDrawAheadWanted(std::move(wanted));
        setClockForTesting(&fakeNow);
        g_now = QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7));
        tab.SetColor(TColor(0x00203040));
        tab.SetClock(true, "Orvane", "(ge)yyyy/mm/dd hh:nn:ss");
        tab.SetMode(abeLeft);
        tab.show();
    }
    bool showing(const char* time) {
        return waitFor([&] { return tab.LBL_TAB->Caption().endsWith(QLatin1String(time)); });
    }
};

TEST_F(TabTest, StartsAtTheLeftEdgeNotMovable) {
    EXPECT_EQ(tab.Edge, abeLeft);
    EXPECT_FALSE(tab.MoveOK);
    EXPECT_FALSE(tab.Moving);
    EXPECT_EQ(tab.LBL_TAB->Angle(), 270);
    EXPECT_EQ(tab.LBL_TAB->Caption(), "Orvane");
    EXPECT_EQ(tab.objectName(), "FRM_TAB");
    EXPECT_TRUE(tab.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(tab.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(TabTest, SetModeSizesTheTabForEachEdge) {
    tab.LBL_TAB->SetCaption("Orvane#A - 2026/12/15");
    const QFontMetrics fm(tab.LBL_TAB->Font().toQFont());
    const QSize text(fm.horizontalAdvance("Orvane#A - 2026/12/15i"), fm.height());
    struct Row {
        TSCBarEdge edge;
        int angle;
        QSize size;
    };
    const Row rows[] = {{abeLeft, 270, {text.height(), text.width() + 10}},
                        {abeRight, 90, {text.height(), text.width() + 10}},
                        {abeTop, 0, {text.width() + 10, text.height()}},
                        {abeBottom, 0, {text.width() + 10, text.height()}}};
    for (const Row& r : rows) {
        tab.SetMode(r.edge);
        EXPECT_EQ(tab.Edge, r.edge);
        EXPECT_EQ(tab.LBL_TAB->Angle(), r.angle) << edgeName(r.edge).toStdString();
        EXPECT_EQ(tab.LBL_TAB->Tag(), int(r.edge));
        EXPECT_EQ(tab.size(), r.size) << edgeName(r.edge).toStdString();
        EXPECT_EQ(tab.LBL_TAB->geometry(), QRect(QPoint(0, 0), r.size));
    }
    // A longer caption measured by a later SetMode makes a longer tab.
    tab.LBL_TAB->SetCaption("Orvane#A - 2026/12/15 12:00:00");
    tab.SetMode(abeTop);
    EXPECT_GT(tab.width(), text.width() + 10);
}

TEST_F(TabTest, ABitmapFontStaysUprightWithTheMessageButTheTabIsSizedForTheEdge) {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(ORVANE_FIXTURES "/widgets/testbitmap.bdf"));
    ASSERT_GE(id, 0);
    TFont bitmap;
    bitmap.Name = QFontDatabase::applicationFontFamilies(id).value(0);
    bitmap.Height = -13;
    bitmap.Color = clWhite;
    QStringList messages;
    int beeps = 0;
    setMessageHookForTesting([&](const QString&, const QString& text) { messages << text; });
    setBeepHookForTesting([&] { ++beeps; });
    tab.LBL_TAB->SetFont(bitmap);
    tab.SetMode(abeRight);
    setMessageHookForTesting({});
    setBeepHookForTesting({});

    EXPECT_EQ(tab.LBL_TAB->Angle(), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(messages, QStringList{"The Angle property is applicable for the TrueType fonts only"});
    const QFontMetrics fm(bitmap.toQFont());
    EXPECT_EQ(tab.size(), QSize(fm.height(), fm.horizontalAdvance("Orvanei") + 10));
    QFontDatabase::removeApplicationFont(id);
}

TEST_F(TabTest, CaptionIsDrawnAcrossOrAlongTheEdge) {
    tab.SetColor(clBlack);
    tab.LBL_TAB->SetCaption("Orvane - 2026/12/15");
    tab.SetMode(abeLeft);
    QImage img = tab.LBL_TAB->grab().toImage();
    QRect ink = inkBox(img, Qt::black);
    ASSERT_TRUE(ink.isValid()) << "nothing drawn";
    EXPECT_GT(ink.height(), 3 * ink.width()) << "text not turned at the left edge";
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));

    tab.SetColor(TColor(0x00FF0000)); // blue background
    tab.SetMode(abeTop);
    img = tab.LBL_TAB->grab().toImage();
    ink = inkBox(img, QColor(0, 0, 255));
    ASSERT_TRUE(ink.isValid());
    EXPECT_GT(ink.width(), 3 * ink.height()) << "text turned at the top edge";
}

TEST(TabCaption, TitleDateTimeOrFormatError) {
    const TDateTime dt = EncodeDate(2026, 12, 15) + EncodeTime(9, 5, 7, 0);
    EXPECT_EQ(BuildTabCaption("Orvane", false, "yyyy", dt), "Orvane");
    EXPECT_EQ(BuildTabCaption("Orvane#A", true, "yyyy/mm/dd hh:nn:ss", dt), "Orvane#A - 2026/12/15 09:05:07");
    // A format whose text would be longer than any caption cannot be applied.
    EXPECT_EQ(BuildTabCaption("Orvane", true, QString(1100, u'x'), dt), "Orvane - 書式エラー");
    // The default format with the era.
    EXPECT_EQ(BuildTabCaption("Orvane", true, "(ge)yyyy/mm/dd(ddd) hh:nn:ss", dt),
              "Orvane - (令8)2026/12/15(火) 09:05:07");
}

TEST_F(TabTest, ClockAdvancesEverySecondWithoutResizingTheTab) {
    g_now = QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58));
    setClockForTesting(&fakeNow);
    tab.LBL_TAB->SetCaption(BuildTabCaption("Orvane", true, "hh:nn:ss", Now()));
    tab.SetMode(abeLeft);
    const QSize size = tab.size();
    tab.SetClock(true, "Orvane", "hh:nn:ss");
    EXPECT_TRUE(tab.ClockRunning());
    EXPECT_EQ(tab.LBL_TAB->Caption(), "Orvane - 23:59:58");
    g_now = g_now.addSecs(1);
    EXPECT_TRUE(waitFor([&] { return tab.LBL_TAB->Caption() == "Orvane - 23:59:59"; }));
    g_now = g_now.addSecs(1);
    EXPECT_TRUE(waitFor([&] { return tab.LBL_TAB->Caption() == "Orvane - 00:00:00"; }));
    EXPECT_EQ(tab.size(), size);
    // A broken format shows the error and recovers with a valid one.
    tab.SetClock(true, "Orvane", "hh " + QString(1100, u'x'));
    EXPECT_EQ(tab.LBL_TAB->Caption(), "Orvane - 書式エラー");
    tab.SetClock(true, "Orvane", "nn");
    EXPECT_EQ(tab.LBL_TAB->Caption(), "Orvane - 00");
    tab.SetClock(false, "Orvane", "nn");
    EXPECT_FALSE(tab.ClockRunning());
}

// A tick repaints only the letters that changed; what reaches the screen must be what a full
// repaint of the new caption shows, at every edge and for every kind of change (the last digit,
// all of the time, the date at midnight).
TEST_F(TabTest, TickShowsWhatAFullRepaintShows) {
    struct Step {
        QDateTime from, to;
    } steps[] = {
        {QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)), QDateTime(QDate(2026, 12, 15), QTime(9, 5, 8))},
        {QDateTime(QDate(2026, 12, 15), QTime(9, 59, 59)), QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0))},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0))},
    };
    const QString format = QStringLiteral("(ge)yyyy/mm/dd(ddd) hh:nn:ss");
    setClockForTesting(&fakeNow);
    tab.SetColor(TColor(0x00203040));
    for (TSCBarEdge edge : {abeLeft, abeRight, abeTop}) {
        for (const Step& step : steps) {
            g_now = step.from;
            tab.SetClock(true, "Orvane", format);
            tab.SetMode(edge);
            tab.show();
            ASSERT_TRUE(waitFor([&] { return tab.LBL_TAB->Caption().endsWith(step.from.toString("hh:mm:ss")); }));
            QApplication::processEvents();
            g_now = step.to;
            tab.RefreshClock();
            QApplication::processEvents();
            const QImage shown = tab.screen()->grabWindow(tab.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage full = tab.grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), full.size());
            EXPECT_TRUE(shown == full) << "edge " << int(edge) << " at " << step.to.toString().toStdString();
            tab.hide();
        }
    }
}

// While wanted (the calendar hidden), the seconds left in a minute are drawn at its first tick and
// each later tick only puts the next one on the window: the put picture and the window's own
// picture (what an exposure shows again) are what a full repaint of that second's caption shows.
// A second out of turn, or no longer wanted, goes the full way.
TEST_F(TabTest, SecondsDrawnAheadShowWhatAFullRepaintShows) {
    bool wanted = true;
    runClockDrawingAhead([&] { return wanted; });
    ASSERT_TRUE(showing("09:05:07"));
    g_now = g_now.addSecs(1);
    ASSERT_TRUE(showing("09:05:08")); // a full tick, which draws 09..59 ahead
    EXPECT_FALSE(tab.LastTickDrawnAhead());
    EXPECT_TRUE(desk.puts.isEmpty());
    for (const char* time : {"09:05:09", "09:05:10"}) {
        g_now = g_now.addSecs(1);
        ASSERT_TRUE(showing(time));
        EXPECT_TRUE(tab.LastTickDrawnAhead()) << time;
        QApplication::processEvents();
        const QImage full = tab.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage window = tab.screen()->grabWindow(tab.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(window == full) << time;
        ASSERT_FALSE(desk.puts.isEmpty());
        const FakeWindowService::Put& put = desk.puts.last();
        EXPECT_EQ(put.window, WindowId(tab.winId()));
        EXPECT_TRUE(put.image.convertToFormat(QImage::Format_RGB32) == full.copy(QRect(put.at, put.image.size())))
            << time;
    }
    EXPECT_EQ(desk.puts.size(), 2);

    // Five seconds on at once: not the next one drawn, so formatted and repainted.
    g_now = g_now.addSecs(5);
    ASSERT_TRUE(showing("09:05:15"));
    EXPECT_FALSE(tab.LastTickDrawnAhead());
    EXPECT_EQ(desk.puts.size(), 2);
    // Not wanted (the calendar out): the full way, and no picture put.
    wanted = false;
    g_now = g_now.addSecs(1);
    ASSERT_TRUE(showing("09:05:16"));
    g_now = g_now.addSecs(1);
    ASSERT_TRUE(showing("09:05:17"));
    EXPECT_FALSE(tab.LastTickDrawnAhead());
    EXPECT_EQ(desk.puts.size(), 2);
}

// The seconds handed to the program's own thread (while its main thread sleeps), put in turn on
// the window as it stands, show what a full repaint of the last of them shows; the tab taking
// over after three of them shows the third in its own picture (what an exposure shows again) and
// caption, with nothing put, and ticks on from there as drawn ahead.
TEST_F(TabTest, SecondsHandedOverShowWhatAFullRepaintShowsAndAreTakenBackInTurn) {
    runClockDrawingAhead([] { return true; });
    ASSERT_TRUE(showing("09:05:07"));
    g_now = g_now.addSecs(1);
    ASSERT_TRUE(showing("09:05:08"));
    g_now = g_now.addSecs(1);
    ASSERT_TRUE(showing("09:05:09"));
    ASSERT_TRUE(waitFor([&] { return tab.LastTickDrawnAhead(); }));
    QApplication::processEvents();
    const qsizetype putsBefore = desk.puts.size();

    // From here on no event is handled until the tab has taken over, as while the thread runs.
    QImage screen = tab.screen()->grabWindow(tab.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    qint64 first = 0;
    const QList<QuietTicker::Picture> pictures = tab.SecondsAhead(first);
    ASSERT_EQ(pictures.size(), 50); // 09:05:10 to 09:05:59
    EXPECT_EQ(first, CurrentSecond() + 1);
    {
        QPainter p(&screen);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(pictures[k].window, WindowId(tab.winId()));
            p.drawImage(pictures[k].at, pictures[k].image);
        }
    }
    g_now = g_now.addSecs(3);
    tab.TakeSecondsShown(3);
    EXPECT_TRUE(tab.LBL_TAB->Caption().endsWith(QLatin1String("09:05:12")));
    const QImage window = tab.screen()->grabWindow(tab.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = tab.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(screen == full) << "the pictures handed over do not make up the second";
    EXPECT_TRUE(window == full) << "the window's picture did not catch up";
    EXPECT_EQ(desk.puts.size(), putsBefore);

    g_now = g_now.addSecs(1);
    ASSERT_TRUE(showing("09:05:13"));
    EXPECT_TRUE(tab.LastTickDrawnAhead()) << "the next second was not the next in turn";
}

TEST_F(TabTest, EnterAndLeaveArePostedToTheMainWindow) {
    tab.SetMainWindow(&main);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&tab, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tab, &leave);
    // Posted, not sent: nothing arrives before the event loop runs.
    EXPECT_EQ(main.enters, 0);
    EXPECT_TRUE(waitFor([&] { return main.enters == 1 && main.leaves == 1; }));
}

TEST_F(TabTest, DragsOnlyAlongTheEdgeWithinTheMainWindowWhileOut) {
    main.setGeometry(0, 100, 170, 746);
    tab.SetMainWindow(&main);
    tab.SetMode(abeLeft);
    tab.move(170, 300);
    const int h = tab.height();

    // Hidden calendar: no drag.
    tab.FormMouseDown(Qt::LeftButton, QPoint(175, 310));
    EXPECT_FALSE(tab.Moving);
    tab.FormMouseMove(QPoint(175, 500));
    EXPECT_EQ(tab.pos(), QPoint(170, 300));

    tab.MoveOK = true;
    tab.FormMouseDown(Qt::RightButton, QPoint(175, 310));
    EXPECT_FALSE(tab.Moving);
    tab.FormMouseDown(Qt::LeftButton, QPoint(175, 310));
    EXPECT_TRUE(tab.Moving);
    tab.FormMouseMove(QPoint(400, 360));
    EXPECT_EQ(tab.pos(), QPoint(170, 350));
    tab.FormMouseMove(QPoint(175, 0));
    EXPECT_EQ(tab.pos(), QPoint(170, 100));
    tab.FormMouseMove(QPoint(175, 5000));
    EXPECT_EQ(tab.pos(), QPoint(170, 100 + 746 - h));
    tab.FormMouseUp();
    EXPECT_FALSE(tab.Moving);
    tab.FormMouseMove(QPoint(175, 400));
    EXPECT_EQ(tab.pos(), QPoint(170, 100 + 746 - h));
}

TEST_F(TabTest, HorizontalDragKeepsTheTop) {
    main.setGeometry(200, 0, 1006, 160);
    tab.SetMainWindow(&main);
    tab.SetMode(abeTop);
    tab.move(300, 160);
    tab.MoveOK = true;
    tab.FormMouseDown(Qt::LeftButton, QPoint(310, 165));
    tab.FormMouseMove(QPoint(100, 600));
    EXPECT_EQ(tab.pos(), QPoint(200, 160));
    tab.FormMouseUp();
}

} // namespace
