// Several copies of the program started from one folder, and the placement carried from one run
// to the next: the real program on its own Xvfb display, geometry read over X11, the settings
// file edited before a start and read back after a stop.
#include "E2eEdge.h"
#include "E2eHarness.h"
#include "E2eProgramTest.h"

#include "storage/IniVx.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kDisplaySection = QStringLiteral("設定#1280x1024(96)");

using E2eEdge::describe;

class EdgeInstancesTest : public E2eProgramTest {
protected:
    // Starts one more copy and waits for its visible window with exactly this title.
    std::optional<TopLevelWindowInfo> start(const QString& title, int* index) {
        *index = h.startProgram();
        if (*index < 0) {
            return std::nullopt;
        }
        return h.waitForWindow(
            [&](const TopLevelWindowInfo& i) { return i.className == "TFRM_ORVANE" && i.visible && i.title == title; },
            kStartMs);
    }

    // Titles of the program's visible windows now on the display.
    QStringList titles() {
        QStringList out;
        for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
            if (i.className == "TFRM_ORVANE" && i.visible) {
                out << i.title;
            }
        }
        out.sort();
        return out;
    }

    QString settingsFile() const { return h.settingsFile(); }
};

TEST_F(EdgeInstancesTest, LaterCopiesTakeTheFirstFreeLetterAndKeepTheirOwnSections) {
    int first = -1;
    const auto w0 = start(QStringLiteral("Orvane"), &first);
    ASSERT_TRUE(w0) << "first copy: no window titled Orvane";

    int a = -1;
    const auto wa = start(QStringLiteral("Orvane#A"), &a);
    ASSERT_TRUE(wa) << "second copy: no window titled Orvane#A; windows: "
                    << titles().join(QLatin1Char('|')).toStdString();
    EXPECT_NE(wa->id, w0->id);

    int b = -1;
    const auto wb = start(QStringLiteral("Orvane#B"), &b);
    ASSERT_TRUE(wb) << "third copy: no window titled Orvane#B; windows: "
                    << titles().join(QLatin1Char('|')).toStdString();

    // A ends; the next copy takes the freed letter, not "C".
    ASSERT_TRUE(h.stopProgram(a, kSlideMs)) << "SIGTERM did not end Orvane#A";
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return !titles().contains(QStringLiteral("Orvane#A")); }, kSlideMs));
    int again = -1;
    const auto wa2 = start(QStringLiteral("Orvane#A"), &again);
    ASSERT_TRUE(wa2) << "fourth copy did not reuse A; windows: " << titles().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("Orvane"), QStringLiteral("Orvane#A"), QStringLiteral("Orvane#B")}));

    // All copies share the one settings file; the letter keeps their placements apart.
    const QString ini = settingsFile();
    ASSERT_TRUE(QFileInfo::exists(ini)) << "no settings file below " << h.programFolder().toStdString();
    TIniVx f;
    f.SetFileName(ini);
    EXPECT_EQ(f.ReadStr(QStringLiteral("設定#A#1280x1024(96)"), QStringLiteral("表示位置"), QString()), "abeLeft");
    EXPECT_EQ(f.ReadStr(QStringLiteral("設定#A"), QStringLiteral("表示位置"), QString()), "abeLeft");
    EXPECT_EQ(f.ReadInt(QStringLiteral("設定#A#1280x1024(96)"), QStringLiteral("Desktop幅"), -1), kScreenW);
    // B has not closed yet, so nothing carries its letter.
    EXPECT_TRUE(f.ReadStr(QStringLiteral("設定#B#1280x1024(96)"), QStringLiteral("表示位置"), QString()).isEmpty());
}

// Hidden at the right edge: only 2 pixels remain on the screen.
bool hiddenRight(const QRect& g) {
    return g.x() == kScreenW - 2 && g.width() > 100;
}

TEST_F(EdgeInstancesTest, StopWritesThePlacementAndTheNextStartRestoresIt) {
    // A first run makes the data folder and the file.
    int boot = -1;
    ASSERT_TRUE(start(QStringLiteral("Orvane"), &boot));
    ASSERT_TRUE(h.stopProgram(boot, kSlideMs));
    const QString ini = settingsFile();
    ASSERT_TRUE(QFileInfo::exists(ini)) << "no settings file below " << h.programFolder().toStdString();

    // Right edge, not the full height, 200 px down the edge, two months; the display's own
    // section outranks the common one, so both are set.
    const auto place = [&](int months) {
        TIniVx f;
        f.SetFileName(ini);
        for (const QString& s : {QStringLiteral("設定"), kDisplaySection}) {
            f.WriteStr(s, QStringLiteral("表示位置"), QStringLiteral("abeRight"));
            f.WriteBool(s, QStringLiteral("端まで使用"), false);
            f.WriteInt(s, QStringLiteral("表示位置座標Y"), 200);
            f.WriteInt(s, QStringLiteral("表示位置座標X"), 200);
            f.WriteInt(s, QStringLiteral("月数"), months);
        }
    };
    place(2);

    const auto runOnce = [&](QRect* geometry, bool bringOut) {
        int i = -1;
        const auto w = start(QStringLiteral("Orvane"), &i);
        ASSERT_TRUE(w) << "no window after restart";
        *geometry = h.waitForGeometry(w->id, hiddenRight, kSlideMs);
        if (bringOut && hiddenRight(*geometry)) {
            // The sliver at the right edge brings it out with its months flush with the edge; the
            // outer size grip (4 px, unused at this side) lies beyond the screen.
            h.movePointer({kScreenW - 1, geometry->y() + 50});
            const QRect o = h.waitForGeometry(
                w->id, [](const QRect& g) { return g.x() + g.width() - 4 == kScreenW; }, kSlideMs);
            EXPECT_EQ(o.x() + o.width() - 4, kScreenW) << "did not come out: " << describe(o);
            h.movePointer({kScreenW / 2, kScreenH / 2});
            *geometry = h.waitForGeometry(w->id, hiddenRight, kSlideMs);
        }
        ASSERT_TRUE(h.stopProgram(i, kSlideMs)) << "SIGTERM did not end the program";
    };

    QRect first;
    ASSERT_NO_FATAL_FAILURE(runOnce(&first, true));
    EXPECT_TRUE(hiddenRight(first)) << "not hidden at the right edge: " << describe(first);
    EXPECT_EQ(first.y(), 200) << describe(first);
    EXPECT_LT(first.height(), kScreenH) << describe(first);

    {
        TIniVx f;
        f.SetFileName(ini);
        EXPECT_EQ(f.ReadStr(kDisplaySection, QStringLiteral("表示位置"), QString()), "abeRight");
        EXPECT_EQ(f.ReadInt(kDisplaySection, QStringLiteral("表示位置座標Y"), -1), 200);
        EXPECT_EQ(f.ReadInt(kDisplaySection, QStringLiteral("表示位置座標X"), -1), 200);
        EXPECT_EQ(f.ReadInt(kDisplaySection, QStringLiteral("月数"), -1), 2);
    }

    // The restart reads back only what the stop wrote.
    QRect second;
    ASSERT_NO_FATAL_FAILURE(runOnce(&second, false));
    EXPECT_EQ(second, first) << describe(second) << " after restart, was " << describe(first);

    // One more month makes the window at least one month's seven rows of 14 px taller.
    place(3);
    QRect third;
    ASSERT_NO_FATAL_FAILURE(runOnce(&third, false));
    EXPECT_TRUE(hiddenRight(third)) << describe(third);
    EXPECT_EQ(third.y(), 200);
    EXPECT_GE(third.height() - first.height(), 7 * 14) << describe(third) << " vs " << describe(first);
}

} // namespace
