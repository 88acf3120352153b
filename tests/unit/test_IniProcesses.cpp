// Several processes on one settings file: concurrent writers lose no key, and a writer killed at
// any moment leaves a file that parses and holds every write that returned. The writers are this
// test program itself, started with a filter that selects the child below.
#include "storage/IniVx.h"

#include "platform/PrivateProfile.h"

#include "ini_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

using namespace initest;

namespace {

// The child writes by this number and the tests count by it. Both are the same program, so they
// cannot disagree.
constexpr int kBatchKeys = 20;

// The child: writes Count values starting at Start and reports each one that returned.
TEST(IniChild, DISABLED_Writer) {
    // The parameters come through the environment, as the command line is taken up by gtest
    // options. Without a file name the child fails here, before it writes anything.
    const QString file = qEnvironmentVariable("ORVANE_INI_CHILD_FILE");
    ASSERT_FALSE(file.isEmpty());
    const QString mode = qEnvironmentVariable("ORVANE_INI_CHILD_MODE");
    const int id = qEnvironmentVariableIntValue("ORVANE_INI_CHILD_ID");
    const int start = qEnvironmentVariableIntValue("ORVANE_INI_CHILD_START");
    const int count = qEnvironmentVariableIntValue("ORVANE_INI_CHILD_COUNT");
    TIniVx ini;
    // The fence puts the values in double quotes. The line pattern of the crash test expects those
    // quotes, and the tests that read back through TIniVx set the same fence.
    ini.SetFence(fnDoubleQuote);
    ini.SetFileName(file);
    for (int i = start; i < start + count; ++i) {
        if (mode == QLatin1String("batchcrash")) {
            // One batch: twenty keys and the index of the last batch, written together.
            TIniVx::Batch batch(ini);
            for (int k = 0; k < kBatchKeys; ++k) {
                ini.WriteStr("Batch", QStringLiteral("b%1.%2").arg(i).arg(k), QStringLiteral("値 %1 ～").arg(i));
            }
            // Last belongs to the same batch as the keys it counts, so after a kill it tells
            // exactly which batches the file must hold.
            ini.WriteInt("Batch", "Last", i);
            batch.Commit();
            // Printed only after Commit has returned. Any earlier, the line would promise a batch
            // that a kill could still prevent.
            std::printf("done %d\n", i);
        } else if (mode == QLatin1String("batchconcurrent")) {
            TIniVx::Batch batch(ini);
            for (int k = 0; k < kBatchKeys; ++k) {
                // The process id in the key keeps the writers apart, so a missing key means a lost
                // update and not an overwritten one. The sections are shared by all writers: of
                // twenty keys Shared0 and Shared1 get seven each and Shared2 gets six.
                ini.WriteStr(QStringLiteral("Shared%1").arg(k % 3), QStringLiteral("p%1.b%2.%3").arg(id).arg(i).arg(k),
                             QStringLiteral("v%1-%2").arg(id).arg(i));
            }
            batch.Commit();
            std::printf("done %d\n", i);
        } else if (mode == QLatin1String("crash")) {
            ini.WriteStr("Crash", QStringLiteral("k%1").arg(i), QStringLiteral("値 %1 ～").arg(i));
            std::printf("done %d\n", i);
            // This is a second write of its own, so a kill between the two leaves the key on file
            // with an older Last. It therefore has its own report.
            ini.WriteInt("Crash", "Last", i);
            std::printf("last %d\n", i);
        } else {
            ini.WriteStr(QStringLiteral("Shared%1").arg(i % 3), QStringLiteral("p%1.k%2").arg(id).arg(i),
                         QStringLiteral("v%1-%2").arg(id).arg(i));
            std::printf("done %d\n", i);
        }
        // Output to a pipe is buffered in full, so without the flush the reports would die with
        // the child and the parent would wait for them in vain.
        std::fflush(stdout);
    }
}

// Returns while the child is still starting up. The caller owns the object and has to wait for the
// end, because destroying a QProcess kills a child that still runs.
QProcess* startChild(const QString& file, const QString& mode, int id, int start, int count) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVANE_INI_CHILD_FILE", file);
    env.insert("ORVANE_INI_CHILD_MODE", mode);
    env.insert("ORVANE_INI_CHILD_ID", QString::number(id));
    env.insert("ORVANE_INI_CHILD_START", QString::number(start));
    env.insert("ORVANE_INI_CHILD_COUNT", QString::number(count));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    // The DISABLED_ prefix keeps the writer out of normal runs, hence the first option. The filter
    // matters as much: without it the child would run the tests below and start children of its
    // own.
    p->start(QCoreApplication::applicationFilePath(),
             {"--gtest_also_run_disabled_tests", "--gtest_filter=IniChild.DISABLED_Writer"});
    return p;
}

// Starts a writing child from start on, waits until it has written, kills it a random moment
// later and collects what it printed; false when it did not end.
bool killWhileWriting(const QString& file, const QString& mode, int start, std::mt19937& rng, QByteArray& out) {
    // The huge count only keeps the child writing until it is killed.
    std::unique_ptr<QProcess> child(startChild(file, mode, 0, start, 1000000));
    // Waiting for the first report gives each round at least one finished write. The check of the
    // state ends the loop if the child dies before that.
    while (!out.contains("done ") && child->state() != QProcess::NotRunning) {
        child->waitForReadyRead(10000);
        out += child->readAllStandardOutput();
    }
    // A pause of 0 to 29999 microseconds moves the kill to different points within a write.
    QThread::usleep(rng() % 30000);
    // Unlike terminate, kill leaves the child no chance to finish a write or clean up.
    child->kill();
    if (!child->waitForFinished(10000)) {
        return false;
    }
    // Reports still in the pipe at the kill count too; their writes had returned, so the file must
    // hold them.
    out += child->readAllStandardOutput();
    return true;
}

TEST(IniProcesses, FourConcurrentWritersLoseNoKey) {
    QTemporaryDir dir;
    const QString file = dir.filePath("shared.ini");
    std::vector<std::unique_ptr<QProcess>> children;
    for (int id = 0; id < 4; ++id) {
        // All four are started before the first wait, otherwise they would write one after another
        // and never meet.
        children.emplace_back(startChild(file, "concurrent", id, 0, 200));
    }
    for (auto& c : children) {
        ASSERT_TRUE(c->waitForFinished(240000));
        EXPECT_EQ(c->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
    }
    PrivateProfile::flush(file);
    TIniVx ini;
    ini.SetFence(fnDoubleQuote);
    ini.SetFileName(file);
    int found = 0;
    for (int id = 0; id < 4; ++id) {
        for (int i = 0; i < 200; ++i) {
            const QString want = QStringLiteral("v%1-%2").arg(id).arg(i);
            const QString got =
                ini.ReadStr(QStringLiteral("Shared%1").arg(i % 3), QStringLiteral("p%1.k%2").arg(id).arg(i), "");
            found += got == want;
            EXPECT_EQ(got, want);
        }
    }
    EXPECT_EQ(found, 800);
    int keys = 0;
    // Counts over all sections, 4 writers times 200 keys. An extra key, or one in a wrong section,
    // would show up here but not in the lookups above.
    for (const QString& s : PrivateProfile::sectionNames(file)) {
        keys += int(PrivateProfile::sectionKeys(file, s).size());
    }
    EXPECT_EQ(keys, 800);
}

TEST(IniProcesses, AKilledWriterLeavesEveryReturnedWrite) {
    QTemporaryDir dir;
    const QString file = dir.filePath("crash.ini");
    std::mt19937 rng(1234);
    std::map<int, bool> returned; // key index -> its write returned
    int lastReturned = -1;
    int next = 0;
    int kills = 0;
    QElapsedTimer clock;
    clock.start();
    static const QRegularExpression lineShape(QStringLiteral(R"(^(\[Crash\]|k\d+="値 \d+ ～"|Last=\d+)$)"));
    // About three seconds of kills, and at least a few even on a very busy machine.
    while ((clock.elapsed() < 3000 || kills < 5) && kills < 40) {
        QByteArray out;
        ASSERT_TRUE(killWhileWriting(file, "crash", next, rng, out));
        ++kills;
        for (const QByteArray& l : out.split('\n')) {
            if (l.startsWith("done ")) {
                const int i = l.mid(5).toInt();
                returned[i] = true;
                // The next child goes on after the highest reported key: "done 17" makes it start
                // at 18. A write that was stored but not reported is repeated with the same value,
                // since the value depends only on the index.
                next = std::max(next, i + 1);
            } else if (l.startsWith("last ")) {
                lastReturned = std::max(lastReturned, l.mid(5).toInt());
            }
        }

        // The file is whole: UTF-16 with mark, CR LF lines, each one a section or an entry.
        const QString text = utf16Text(file);
        ASSERT_FALSE(text.isEmpty());
        ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        // The last CR LF is cut off first, as split would otherwise end with an empty string,
        // which the pattern rejects.
        for (const QString& l : text.chopped(2).split(QStringLiteral("\r\n"))) {
            ASSERT_TRUE(lineShape.match(l).hasMatch()) << l.toStdString();
        }
        PrivateProfile::flush(file);
        TIniVx ini;
        ini.SetFence(fnDoubleQuote);
        ini.SetFileName(file);
        // Covers the keys of all rounds so far, so a later kill that damages older entries is
        // noticed as well.
        for (const auto& [i, ok] : returned) {
            ASSERT_EQ(ini.ReadStr("Crash", QStringLiteral("k%1").arg(i), "missing"), QStringLiteral("値 %1 ～").arg(i));
        }
        // At least, not equal: a child killed after storing Last=41 but before its output was
        // flushed leaves 41 on file with 40 as the last report.
        EXPECT_GE(ini.ReadInt("Crash", "Last", -1), lastReturned);
    }
    EXPECT_GE(returned.size(), 5u); // every child reported at least one write before its kill
}

TEST(IniProcesses, TwoProcessesBatchingAtOnceLoseNoKey) {
    QTemporaryDir dir;
    const QString file = dir.filePath("batches.ini");
    std::vector<std::unique_ptr<QProcess>> children;
    for (int id = 0; id < 2; ++id) {
        children.emplace_back(startChild(file, "batchconcurrent", id, 0, 60));
    }
    for (auto& c : children) {
        ASSERT_TRUE(c->waitForFinished(240000));
        EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
    }
    PrivateProfile::flush(file);
    int keys = 0;
    for (const QString& s : PrivateProfile::sectionNames(file)) {
        keys += int(PrivateProfile::sectionKeys(file, s).size());
    }
    // 2 processes times 60 batches times 20 keys make 2400. A commit that wrote back an old copy
    // of the file would drop what the other process had stored meanwhile, and the count would fall
    // short.
    EXPECT_EQ(keys, 2 * 60 * kBatchKeys);
    for (int id = 0; id < 2; ++id) {
        for (int i = 0; i < 60; ++i) {
            for (int k = 0; k < kBatchKeys; ++k) {
                ASSERT_EQ(PrivateProfile::readString(file, QStringLiteral("Shared%1").arg(k % 3),
                                                     QStringLiteral("p%1.b%2.%3").arg(id).arg(i).arg(k), "missing"),
                          QStringLiteral("v%1-%2").arg(id).arg(i));
            }
        }
    }
}

TEST(IniProcesses, AKilledBatchIsWhollyInOrWhollyOut) {
    QTemporaryDir dir;
    const QString file = dir.filePath("batchcrash.ini");
    std::mt19937 rng(4321);
    int lastReturned = -1;
    int next = 0;
    int kills = 0;
    QElapsedTimer clock;
    clock.start();
    while ((clock.elapsed() < 3000 || kills < 5) && kills < 40) {
        QByteArray out;
        ASSERT_TRUE(killWhileWriting(file, "batchcrash", next, rng, out));
        ++kills;
        for (const QByteArray& l : out.split('\n')) {
            if (l.startsWith("done ")) {
                lastReturned = std::max(lastReturned, l.mid(5).toInt());
            }
        }
        PrivateProfile::flush(file);
        // Every batch on file is whole, and the batches on file are exactly 0..Last: the file is
        // wholly before or wholly after each batch, never between.
        const int last = PrivateProfile::readString(file, "Batch", "Last", "-1").toInt();
        // The file may be ahead of the reports when the kill falls between the commit and the
        // flush, but never behind them.
        ASSERT_GE(last, lastReturned);
        const QStringList keys = PrivateProfile::sectionKeys(file, "Batch");
        // With Last at 4 there are five batches, so 5 * 20 keys and Last itself, 101 in all. A
        // batch stored in part would give a number in between.
        ASSERT_EQ(keys.size(), (last + 1) * kBatchKeys + 1);
        for (int i = 0; i <= last; ++i) {
            for (int k = 0; k < kBatchKeys; ++k) {
                ASSERT_EQ(PrivateProfile::readString(file, "Batch", QStringLiteral("b%1.%2").arg(i).arg(k), "missing"),
                          QStringLiteral("値 %1 ～").arg(i));
            }
        }
        // Goes on from the file and not from the reports, so a batch that was stored but not
        // reported is not written again and the indexes keep running from 0 without a gap.
        next = last + 1;
    }
    EXPECT_GE(lastReturned, 5);
}

} // namespace
