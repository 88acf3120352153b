/*
 * Runs the log writers against real files in a temporary folder while the clock stands still at a
 * time the test chooses. PutLog is where all comes together: it works out the file name from the
 * base name and the day, purges old day files at the writer's first write, creates the folder, and
 * writes a header into a new file before the line. The settings are therefore made before the
 * first PutLog. Tests that need another first write create another writer. The name functions are
 * also tested alone, without touching the disk.
 */
#include "widgets/WriteLog.h"

#include "platform/DateTime.h"

#include "PlatformTestPrint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Lies outside the fixture because fakeClock is a plain function and cannot reach fixture members.
// Tests move the time by assigning to it.
QDateTime g_now;
QDateTime fakeClock() {
    return g_now;
}

// Gives each test a fresh folder and the same starting time, so files and day numbers of one test
// cannot disturb the next.
class WriteLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Day 14 shows up in the file names and the 123 milliseconds in the lines, so the expected
        // texts below depend on this value.
        g_now = QDateTime(QDate(2026, 12, 14), QTime(15, 27, 13, 123));
        setClockForTesting(&fakeClock);
    }
    // The clock is set for the whole process, so it must be taken back or g_now would go on
    // feeding tests outside this fixture.
    void TearDown() override { setClockForTesting(nullptr); }

    QString path(const QString& rel) const { return tmp.path() + "/" + rel; }
    QByteArray read(const QString& rel) const {
        QFile f(path(rel));
        // The marker keeps a file that cannot be opened apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Creates a file with a chosen age for the purge tests. A failed ASSERT leaves just this
    // helper, not the calling test, though the test still counts as failed.
    void touch(const QString& rel, const QDateTime& modified) {
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
        ASSERT_TRUE(f.flush()); // else closing writes the data and moves the time again
        // The time is set while the file is open, as QFile requires, and after the last write.
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QTemporaryDir tmp;
};

const QByteArray kHeader = QString::fromUtf8("\"日付\",\"時刻\",\"処理\",\"イベント\",\"詳細\"\r\n").toUtf8();

TEST_F(WriteLogTest, DayFileGetsHeaderAndOneLinePerEvent) {
    TWriteLog log;
    log.SetFileName(path("logs/deep/prog.exe.log")); // the folder does not exist yet
    log.SetOutputMiliSec_Flg(true);
    EXPECT_TRUE(log.PutLog("start", "ok"));
    EXPECT_EQ(log.ErrorMsg(), "");
    log.SetProcName("calc");
    log.SetOutputMiliSec_Flg(false);
    // One second later the same writer goes on in the same file: the second line has no
    // milliseconds and follows without a second header.
    g_now = g_now.addSecs(1);
    EXPECT_TRUE(log.PutLog(QString::fromUtf8("メモ"), "say \"hi\""));
    EXPECT_EQ(read("logs/deep/prog14.exe.log"),
              kHeader + "2026/12/14,15:27:13.123,\"\",\"start\",\"ok\"\r\n" +
                  QString::fromUtf8("2026/12/14,15:27:14,\"calc\",\"メモ\",\"say \"hi\"\"\r\n").toUtf8());
    // With day files on, the base name is only a pattern: the number goes in before the first dot,
    // and no file of the plain name may appear.
    EXPECT_FALSE(QFileInfo::exists(path("logs/deep/prog.exe.log")));
}

TEST_F(WriteLogTest, FileNamesWithAndWithoutDayNumber) {
    TWriteLog app;
    app.SetFileName(path("app"));
    ASSERT_TRUE(app.PutLog("e", "m"));
    EXPECT_TRUE(QFileInfo::exists(path("app14")));

    // A one-digit day shows the zero padding: day 3 must give "d03.log". The writer without day
    // files uses its name unchanged.
    g_now = QDateTime(QDate(2026, 12, 3), QTime(0, 0));
    TWriteLog single;
    single.SetFileName(path("single.log"));
    single.SetMakeHIBETU_Flg(false);
    ASSERT_TRUE(single.PutLog("e", "m"));
    EXPECT_EQ(read("single.log"), kHeader + "2026/12/03,00:00:00,\"\",\"e\",\"m\"\r\n");

    TWriteLog dayThree;
    dayThree.SetFileName(path("d.log"));
    ASSERT_TRUE(dayThree.PutLog("e", "m"));
    EXPECT_TRUE(QFileInfo::exists(path("d03.log")));
}

TEST_F(WriteLogTest, DisabledTouchesNothing) {
    TWriteLog log;
    log.SetFileName(path("never/x.log"));
    log.SetEnabled(false);
    // Switched off counts as success, so callers need not ask first. Not even the missing folder
    // is created.
    EXPECT_TRUE(log.PutLog("e", "m"));
    EXPECT_EQ(log.ErrorMsg(), "");
    EXPECT_FALSE(QFileInfo::exists(path("never")));
}

TEST_F(WriteLogTest, PurgeDeletesDayFilesOlderThanAMonthOnceAtFirstWrite) {
    // Today 2026-12-14: files last written before 2026-11-15 00:00 are from an earlier month.
    touch("prog01.log", QDateTime(QDate(2026, 11, 14), QTime(23, 59)));
    // Lies exactly on the limit and must stay, since only older files go. The limit is tomorrow,
    // 12-15, moved back one month.
    touch("prog02.log", QDateTime(QDate(2026, 11, 15), QTime(0, 0)));
    touch("prog03.log", QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    // Has today's number but is two months old. Were it not purged before the write, today's line
    // would be added behind the old content.
    touch("prog14.log", QDateTime(QDate(2026, 10, 14), QTime(8, 0)));
    touch("prog31.log", QDateTime(QDate(2026, 1, 31), QTime(8, 0)));
    touch("prog.log", QDateTime(QDate(2020, 1, 1), QTime(8, 0)));   // not a day file
    touch("prog32.log", QDateTime(QDate(2020, 1, 1), QTime(8, 0))); // no such day
    TWriteLog log;
    log.SetFileName(path("prog.log"));
    ASSERT_TRUE(log.PutLog("e", "m"));
    EXPECT_FALSE(QFileInfo::exists(path("prog01.log")));
    EXPECT_FALSE(QFileInfo::exists(path("prog31.log")));
    EXPECT_TRUE(QFileInfo::exists(path("prog02.log")));
    EXPECT_TRUE(QFileInfo::exists(path("prog03.log")));
    EXPECT_TRUE(QFileInfo::exists(path("prog.log")));
    EXPECT_TRUE(QFileInfo::exists(path("prog32.log")));
    // Today's old file was purged first, so today's file starts afresh with its header.
    EXPECT_EQ(read("prog14.log"), kHeader + "2026/12/14,15:27:13,\"\",\"e\",\"m\"\r\n");

    // Only once per writer: a file that turns old later stays until the next writer starts.
    touch("prog03.log", QDateTime(QDate(2026, 10, 1), QTime(8, 0)));
    ASSERT_TRUE(log.PutLog("e", "m"));
    EXPECT_TRUE(QFileInfo::exists(path("prog03.log")));
    // A new writer makes its own first write and so purges again, which now removes the file that
    // the first writer left.
    TWriteLog next;
    next.SetFileName(path("prog.log"));
    ASSERT_TRUE(next.PutLog("e", "m"));
    EXPECT_FALSE(QFileInfo::exists(path("prog03.log")));
}

TEST_F(WriteLogTest, EndOfMonthLimitAndThePurgeRuleOfEachClass) {
    // 2026-03-30: tomorrow is 03-31, one month earlier 02-28 (February has no 31st).
    g_now = QDateTime(QDate(2026, 3, 30), QTime(12, 0));
    // Two hours decide here: the 27th at 23:00 is before the limit of 02-28 00:00 and goes, while
    // the 28th at 01:00 stays.
    touch("a05.log", QDateTime(QDate(2026, 2, 27), QTime(23, 0)));
    touch("a06.log", QDateTime(QDate(2026, 2, 28), QTime(1, 0)));
    touch("b05.log", QDateTime(QDate(2026, 2, 1), QTime(1, 0)));
    touch("c05.log", QDateTime(QDate(2026, 2, 1), QTime(1, 0)));

    TWriteLog a;
    a.SetFileName(path("a.log"));
    ASSERT_TRUE(a.PutLog("e", "m"));
    EXPECT_FALSE(QFileInfo::exists(path("a05.log")));
    EXPECT_TRUE(QFileInfo::exists(path("a06.log")));

    // Without day files the component leaves old day files alone ...
    TWriteLog b;
    b.SetFileName(path("b.log"));
    b.SetMakeHIBETU_Flg(false);
    ASSERT_TRUE(b.PutLog("e", "m"));
    EXPECT_TRUE(QFileInfo::exists(path("b05.log")));

    // ... while the stand-alone debug log purges them anyway, and writes a plain header.
    DebugWndUnit::TLOG c;
    c.SetFileName(path("c.log"));
    c.SetMakeHIBETU_Flg(false);
    ASSERT_TRUE(c.PutLog("e", "m"));
    EXPECT_FALSE(QFileInfo::exists(path("c05.log")));
    EXPECT_EQ(read("c.log"),
              QString::fromUtf8("日付,時刻,処理,イベント,詳細\r\n2026/03/30,12:00:00,\"\",\"e\",\"m\"\r\n").toUtf8());
}

TEST_F(WriteLogTest, TenAttemptsThenFailureMessage) {
    QFile blocker(path("blocker"));
    // A folder cannot be made where a file of that name exists, so each attempt to open the log
    // fails until the file is removed.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the log folder should be
    blocker.close();
    TWriteLog log;
    log.SetFileName(path("blocker/x.log"));
    int waits = 0;
    // Replaces the pause between attempts, so the test need not wait and can count. Ten attempts
    // have nine pauses between them.
    log.setRetryWait([&] { ++waits; });
    EXPECT_FALSE(log.PutLog("e", "m"));
    EXPECT_EQ(waits, 9);
    const QString expectedStart =
        QString::fromUtf8("ログファイル(") + path("blocker/x14.log") + QString::fromUtf8(")のOPENに失敗しました\r");
    // Just the start is compared, because the rest is the system's wording and differs between
    // systems.
    EXPECT_TRUE(log.ErrorMsg().startsWith(expectedStart)) << qPrintable(log.ErrorMsg());
    EXPECT_GT(log.ErrorMsg().size(), expectedStart.size()); // the system's reason follows

    // The obstacle goes away during the first pause: the line is written at the second attempt,
    // and the result still tells of the failed first one.
    waits = 0;
    log.setRetryWait([&] {
        ++waits;
        // After this the folder is still missing, so the second attempt has to create it as well
        // as the file.
        QFile::remove(path("blocker"));
    });
    // False does not mean the line is lost. A caller that wrote it again for that reason would
    // have it in the log twice.
    EXPECT_FALSE(log.PutLog("late", "ok"));
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(log.ErrorMsg().startsWith(expectedStart));
    EXPECT_EQ(read("blocker/x14.log"), kHeader + "2026/12/14,15:27:13,\"\",\"late\",\"ok\"\r\n");
    // The next line goes through cleanly.
    EXPECT_TRUE(log.PutLog("again", "ok"));
    // The message belongs to the last call, so a call without trouble has to clear the old one.
    EXPECT_EQ(log.ErrorMsg(), "");
}

TEST_F(WriteLogTest, RelativeNamesLieBesideTheProgram) {
    const QString exe = path("bin.d/orvane");
    QDir().mkpath(path("bin.d"));
    TWriteLog bare;
    // Must come before PutLog, because relative names are resolved against this path. It also
    // keeps the files in the temporary folder and away from the test program.
    bare.setExecutablePathForTesting(exe);
    bare.SetFileName("bare.log");
    ASSERT_TRUE(bare.PutLog("e", "m"));
    EXPECT_TRUE(QFileInfo::exists(path("bin.d/bare14.log")));

    TWriteLog dotted;
    dotted.setExecutablePathForTesting(exe);
    dotted.SetFileName("./logs/d.log");
    ASSERT_TRUE(dotted.PutLog("e", "m"));
    EXPECT_TRUE(QFileInfo::exists(path("bin.d/logs/d14.log")));

    TWriteLog empty;
    empty.setExecutablePathForTesting(exe);
    // No file name was set, so the name comes from the program itself: "orvane" gives "orvane.log"
    // and then "orvane14.log".
    ASSERT_TRUE(empty.PutLog("e", "m"));
    EXPECT_TRUE(QFileInfo::exists(path("bin.d/orvane14.log")));
}

TEST(WriteLogNames, ResolveAndInsertDay) {
    using namespace writelog;
    EXPECT_EQ(resolveBaseName("", "/opt/o/orvane"), "/opt/o/orvane.log");
    // The dot in the folder name must not be taken for the start of an extension, or the result
    // would be cut to "/opt/o.log".
    EXPECT_EQ(resolveBaseName("", "/opt/o.d/orvane"), "/opt/o.d/orvane.log");
    EXPECT_EQ(resolveBaseName("", "/x/prog.exe"), "/x/prog.log");
    EXPECT_EQ(resolveBaseName("./logs/a.log", "/opt/o/orvane"), "/opt/o/logs/a.log");
    EXPECT_EQ(resolveBaseName("../logs/a.log", "/opt/o/orvane"), "/opt/logs/a.log");
    EXPECT_EQ(resolveBaseName("/var/log/a.log", "/opt/o/orvane"), "/var/log/a.log");
    EXPECT_EQ(resolveBaseName("a.log", "/opt/o/orvane"), "/opt/o/a.log");
    // The day goes before the first dot of the file name, not the last. Without a dot in the name
    // it goes to the end, even if a folder has one.
    EXPECT_EQ(dayFileName("/x/prog.exe.log", 14), "/x/prog14.exe.log");
    EXPECT_EQ(dayFileName("/x.d/app", 3), "/x.d/app03");
    EXPECT_EQ(dayFileName("rel", 31), "rel31");
}

TEST(WriteLogGlobal, DebugLogBesideTheProgramWithMilliseconds) {
    DebugWndUnit::TLOG& g = DebugWndUnit::GlobalLog();
    // Each call must return the same object, since a second writer would not share the first one's
    // settings and would purge again.
    EXPECT_EQ(&g, &DebugWndUnit::GlobalLog());
    // The name comes from the running program, so this line depends on the name the test
    // executable is built under.
    EXPECT_TRUE(g.FileName().endsWith("/unit_test_WriteLog.log")) << qPrintable(g.FileName());
    EXPECT_TRUE(g.OutputMiliSec_Flg());
    EXPECT_TRUE(g.Enabled());
}

} // namespace
