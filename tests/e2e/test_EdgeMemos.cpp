// Memos seen from outside: the real program on its own Xvfb display, memo files written into its
// data folder, the marks read back as pixels, the memo dialog driven with the real pointer and
// keys, the files it writes compared with golden files, and the start-up pop-up found among the
// display's windows.
#include "E2eEdge.h"
#include "E2eHarness.h"
#include "E2eProgramTest.h"

#include "platform/DateTime.h"
#include "storage/IniVx.h"
#include "storage/MemoStore.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using E2eEdge::describe;

constexpr int kWaitMs = 15000;
const QRect kMonitor(0, 0, 1280, 1024);
// The months and the status line of the default window (left edge, 170 px wide).
const QRect kMonths(4, 34, 158, 900);
const QRect kStatusLine(8, 22, 150, 11);
const QPoint kPageNext(120, 12);
const QPoint kPageLast(39, 12);
// A day cell in the middle of the first month (its third week always holds days).
const QPoint kDay(80, 100);

// Colours no other part of the calendar uses, so their pixels can only be marks.
constexpr TColor kOneOffColor = 0x00163A5C; // BGR
constexpr TColor kYearlyColor = 0x005C163A;
constexpr TColor kOutsideColor = 0x003A5C16;
// The palette's "MoneyGreen": no blend of the calendar's text colours with its black background.
constexpr TColor kMoneyGreen = 0xC0DCC0;

int countColor(const QImage& img, TColor c) {
    const QRgb want = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            n += (img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
        }
    }
    return n;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EdgeMemosE2e : public E2eProgramTest {
protected:
    WindowId win = 0;

    QString memoFolder() const { return h.dataFolder() + QStringLiteral("/memo"); }
    QString memoFile(const QString& name) const { return memoFolder() + QLatin1Char('/') + name; }

    // Writes a memo file as another instance would.
    void writeMemo(TMemoKind kind, QDate date, const QStringList& lines, const QString& mark, TColor color) {
        ASSERT_TRUE(QDir().mkpath(memoFolder()));
        TMemoStore store(memoFolder());
        store.WriteMemoEntry(kind, toDateTime(date), lines, mark, color);
    }

    void start() {
        ASSERT_GE(h.startProgram(), 0) << h.lastError().toStdString();
        const auto w = h.waitForMainWindow();
        ASSERT_TRUE(w) << "no visible main window";
        win = w->id;
        const QRect g = h.waitForGeometry(
            win, [](const QRect& r) { return E2eEdge::isHidden(abeLeft, r, kMonitor); }, kWaitMs);
        ASSERT_TRUE(E2eEdge::isHidden(abeLeft, g, kMonitor)) << "not hidden after start: " << describe(g);
    }
    // Out by the pointer, which then rests on the months.
    void bringOut() {
        h.movePointer({1, 500});
        const QRect g = h.waitForGeometry(
            win, [](const QRect& r) { return E2eEdge::isOut(abeLeft, r, kMonitor); }, kWaitMs);
        ASSERT_TRUE(E2eEdge::isOut(abeLeft, g, kMonitor)) << "did not come out: " << describe(g);
        h.movePointer({80, 600});
    }
    QImage months() { return h.grab(kMonths); }

    std::optional<TopLevelWindowInfo> memoDialog() {
        return h.waitForWindow(
            [](const TopLevelWindowInfo& i) {
                return i.visible && i.title.endsWith(QStringLiteral(" のメモ - Orvane"));
            },
            kWaitMs);
    }
    bool dialogGone(WindowId d) {
        return E2eHarness::waitUntil(
            [&] {
                for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
                    if (i.id == d && i.visible) {
                        return false;
                    }
                }
                return true;
            },
            kWaitMs);
    }
    std::string windowList() {
        std::string out;
        for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
            out += QString(i.className + QLatin1Char(' ') + i.title).toStdString() +
                   (i.visible ? " visible " : " hidden ") + describe(h.geometry(i.id)) + "\n";
        }
        return out;
    }
    void doubleClick(QPoint p) {
        h.movePointer(p);
        h.click(p);
        h.click(p);
    }
    void type(const QString& text) {
        for (QChar c : text) {
            h.pressKey(c.unicode());
        }
    }
};

TEST_F(EdgeMemosE2e, MemoFilesShowTheirMarksAndDaysWithoutMemoCostNoFileCall) {
    const QDate today = QDate::currentDate();
    const QDate other = today.addDays(1);
    ASSERT_NO_FATAL_FAILURE(writeMemo(TMemoKind::OneOff, today, {"today"}, QStringLiteral("□"), kOneOffColor));
    ASSERT_NO_FATAL_FAILURE(writeMemo(TMemoKind::Yearly, other, {"every year"}, QStringLiteral("◇"), kYearlyColor));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(bringOut());
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return countColor(months(), kOneOffColor) > 0; }, kWaitMs))
        << "no one-off mark: " << h.screenshot(QStringLiteral("memo_marks_missing")).toStdString();
    EXPECT_GT(countColor(months(), kYearlyColor), 0);
    h.screenshot(QStringLiteral("memo_marks_at_start"));

    // Paging rebuilds six months (about 180 days); the file-system calls made meanwhile are
    // watched from outside.
    const QString log = h.artifactDir() + QStringLiteral("/memo_strace.txt");
    QFile::remove(log);
    QProcess strace;
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"), QStringLiteral("trace=%file"),
                  QStringLiteral("-o"), log, QStringLiteral("-p"), QString::number(h.program(0)->processId())});
    ASSERT_TRUE(strace.waitForStarted(5000)) << "strace did not start";
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return QFileInfo::exists(log); }, 5000));
    QThread::msleep(500); // attached to every thread
    h.click(kPageNext);
    h.click(kPageLast);
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return countColor(months(), kOneOffColor) > 0; }, kWaitMs));
    QThread::msleep(300);
    strace.terminate();
    ASSERT_TRUE(strace.waitForFinished(5000));

    const QStringList calls = QString::fromUtf8(readAll(log)).split(QLatin1Char('\n'));
    const QRegularExpression dayFile(QStringLiteral("/memo/(\\d{8}|0\\d{4})\\.ini"));
    int dayCalls = 0;
    int folderCalls = 0;
    for (const QString& c : calls) {
        dayCalls += c.contains(dayFile);
        folderCalls += c.contains(QStringLiteral("/memo"));
    }
    // Twelve months were laid out, about 360 days: one call per day would be hundreds. Only the
    // two days with memos (once per month frame that shows them) and the folder are looked at.
    EXPECT_LE(dayCalls, 24) << "file-system calls for memo days while paging:\n" << calls.join('\n').toStdString();
    EXPECT_LE(folderCalls, 32);
    EXPECT_GT(calls.size(), 1) << "strace saw nothing at all";
}

TEST_F(EdgeMemosE2e, DoubleClickTypeMarkOkWritesBothFilesAndClearingRemovesThem) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(bringOut());
    EXPECT_EQ(countColor(months(), clLime), 0) << "lime pixels before any memo";
    EXPECT_EQ(countColor(months(), kMoneyGreen), 0) << "money green pixels before any memo";

    doubleClick(kDay);
    auto dialog = memoDialog();
    ASSERT_TRUE(dialog) << "no memo dialog: " << h.screenshot(QStringLiteral("memo_no_dialog")).toStdString();
    const QRegularExpression dateOf(QStringLiteral("^(\\d{4})/(\\d{2})/(\\d{2}) のメモ - Orvane$"));
    const auto m = dateOf.match(dialog->title);
    ASSERT_TRUE(m.hasMatch()) << dialog->title.toStdString();
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QString oneOffName = day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".ini");
    const QString yearlyName = QStringLiteral("0") + day.toString(QStringLiteral("MMdd")) + QStringLiteral(".ini");
    const QRect dg = h.geometry(dialog->id);
    EXPECT_EQ(dg.size(), QSize(420, 246));
    // Centred on the screen.
    EXPECT_LE(std::abs(dg.center().x() - kMonitor.center().x()), 2) << describe(dg);
    EXPECT_LE(std::abs(dg.center().y() - kMonitor.center().y()), 2) << describe(dg);

    // The one-off mark's colour from the palette that drops below its colour box: money green,
    // the seventh button of the second row.
    h.click(dg.topLeft() + QPoint(92, 100));
    QThread::msleep(300);
    h.screenshot(QStringLiteral("memo_dialog_palette"));
    h.click(dg.topLeft() + QPoint(72 + 135, 110 + 35));
    QThread::msleep(300);
    // The one-off memo, then Tab to its mark list; the yearly memo, then Tab to its list.
    h.click(dg.topLeft() + QPoint(100, 40));
    type(QStringLiteral("hello memo"));
    h.pressKey(0xff09);       // Tab
    h.pressKey(E2eKey::Down); // "▽"
    h.click(dg.topLeft() + QPoint(100, 170));
    type(QStringLiteral("every year"));
    h.pressKey(0xff09);
    h.pressKey(E2eKey::Down);
    h.pressKey(E2eKey::Down); // "□"
    QThread::msleep(300);
    h.screenshot(QStringLiteral("memo_dialog_typed"));
    h.click(dg.topLeft() + QPoint(386, 16)); // OK
    ASSERT_TRUE(dialogGone(dialog->id)) << "the dialog stayed open after OK";
    ASSERT_EQ(h.program(0)->state(), QProcess::Running) << "the program ended with the dialog";

    // The files as typed, compared with golden files (kept beside the screenshots when they differ).
    for (const auto& [written, golden] :
         {std::pair{oneOffName, QStringLiteral("oneoff.ini")}, std::pair{yearlyName, QStringLiteral("yearly.ini")}}) {
        const QByteArray got = readAll(memoFile(written));
        const QByteArray want = readAll(QStringLiteral(ORVANE_FIXTURES "/e2e_memo/") + golden);
        EXPECT_EQ(got, want) << golden.toStdString();
        if (got != want) {
            QFile::remove(h.artifactDir() + QStringLiteral("/memo_written_") + golden);
            QFile::copy(memoFile(written), h.artifactDir() + QStringLiteral("/memo_written_") + golden);
        }
    }
    // Both marks, in their colours.
    ASSERT_TRUE(E2eHarness::waitUntil(
        [&] {
            const QImage img = months();
            return countColor(img, kMoneyGreen) > 0 && countColor(img, clLime) > 0;
        },
        kWaitMs))
        << h.screenshot(QStringLiteral("memo_no_marks_after_ok")).toStdString();
    h.screenshot(QStringLiteral("memo_marks_after_ok"));

    // The pointer on the day shows its memo in the status line: a steady text, where a day
    // without memo shows the running clock.
    h.movePointer(kDay + QPoint(1, 0));
    h.movePointer(kDay);
    QThread::msleep(300);
    const QImage memoStatus = h.grab(kStatusLine);
    QThread::msleep(1200);
    EXPECT_EQ(h.grab(kStatusLine), memoStatus) << "the status line changed over the memo day";
    h.movePointer(kDay + QPoint(0, 14)); // the day a week later has no memo
    EXPECT_TRUE(E2eHarness::waitUntil([&] { return h.grab(kStatusLine) != memoStatus; }, 3000))
        << "the status line did not change away from the memo day";
    h.movePointer(kDay);
    EXPECT_TRUE(E2eHarness::waitUntil([&] { return h.grab(kStatusLine) == memoStatus; }, 3000))
        << "hovering the day again did not show its memo";

    // Reopen, clear both halves, OK: both files go, and the marks.
    doubleClick(kDay);
    dialog = memoDialog();
    ASSERT_TRUE(dialog);
    const QRect dg2 = h.geometry(dialog->id);
    h.click(dg2.topLeft() + QPoint(320, 100)); // ｸﾘｱ of the one-off half
    h.click(dg2.topLeft() + QPoint(320, 234)); // ｸﾘｱ of the yearly half
    h.click(dg2.topLeft() + QPoint(386, 16));  // OK
    ASSERT_TRUE(dialogGone(dialog->id));
    EXPECT_TRUE(E2eHarness::waitUntil(
        [&] { return !QFileInfo::exists(memoFile(oneOffName)) && !QFileInfo::exists(memoFile(yearlyName)); }, 3000));
    EXPECT_TRUE(E2eHarness::waitUntil(
        [&] {
            const QImage img = months();
            return countColor(img, kMoneyGreen) == 0 && countColor(img, clLime) == 0;
        },
        kWaitMs))
        << h.screenshot(QStringLiteral("memo_marks_after_clear")).toStdString();
}

TEST_F(EdgeMemosE2e, TodaysMemoPopsUpBesideTheTabAndWithCrossOnlyItsCrossClosesIt) {
    ASSERT_TRUE(QDir().mkpath(h.dataFolder()));
    {
        TIniVx f;
        f.SetFileName(h.settingsFile());
        f.WriteBool(QStringLiteral("設定"), QStringLiteral("起動時POPUPは×で閉じる"), true);
    }
    ASSERT_NO_FATAL_FAILURE(
        writeMemo(TMemoKind::OneOff, QDate::currentDate(), {"He said \"hi\""}, QStringLiteral("△"), clLime));
    ASSERT_NO_FATAL_FAILURE(start());
    const auto tab =
        h.waitForWindow([](const TopLevelWindowInfo& i) { return i.className == "TFRM_TAB" && i.visible; }, kWaitMs);
    ASSERT_TRUE(tab);
    const QRect t = h.geometry(tab->id);

    // Left edge: the pop-up's top-left stands at the tab's right side, 30 below its top.
    WindowId popup = 0;
    QRect pg;
    ASSERT_TRUE(E2eHarness::waitUntil(
        [&] {
            for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
                const QRect g = h.geometry(i.id);
                if (i.visible && i.id != win && i.id != tab->id && g.width() > 20 &&
                    (g.topLeft() - QPoint(t.x() + t.width(), t.y() + 30)).manhattanLength() <= 2) {
                    popup = i.id;
                    pg = g;
                    return true;
                }
            }
            return false;
        },
        kWaitMs))
        << "no pop-up beside the tab " << describe(t) << ":\n"
        << windowList() << h.screenshot(QStringLiteral("memo_no_popup")).toStdString();
    h.screenshot(QStringLiteral("memo_popup_at_start"));
    auto shown = [&] {
        for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
            if (i.id == popup) {
                return i.visible && h.geometry(popup).isValid() && !h.geometry(popup).isEmpty();
            }
        }
        return false;
    };

    // A click on its text keeps it.
    h.click(pg.topLeft() + QPoint(20, pg.height() / 2 + 5));
    QThread::msleep(600);
    EXPECT_TRUE(shown()) << "a click on the text closed the pop-up";

    // The close button sits at the top right, below the pointer; only it closes the pop-up.
    bool closed = false;
    for (int y = 4; y < pg.height() - 4 && !closed; y += 3) {
        h.click(pg.topLeft() + QPoint(pg.width() - 14, y));
        closed = E2eHarness::waitUntil([&] { return !shown(); }, 300);
    }
    EXPECT_TRUE(closed) << "no click at the close button closed the pop-up";
    EXPECT_EQ(h.program(0)->state(), QProcess::Running) << "closing the pop-up ended the program";
}

TEST_F(EdgeMemosE2e, AMemoFileWrittenFromOutsideShowsItsMark) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(bringOut());
    h.click({80, 600}); // held out
    ASSERT_EQ(countColor(months(), kOutsideColor), 0);
    // Another instance writes today's memo.
    ASSERT_NO_FATAL_FAILURE(
        writeMemo(TMemoKind::OneOff, QDate::currentDate(), {"from outside"}, QStringLiteral("◇"), kOutsideColor));
    EXPECT_TRUE(E2eHarness::waitUntil([&] { return countColor(months(), kOutsideColor) > 0; }, 2000))
        << "the mark did not appear: " << h.screenshot(QStringLiteral("memo_outside_missing")).toStdString();
}

} // namespace
