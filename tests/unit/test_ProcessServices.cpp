#include "platform/os/ProcessServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(TerminationSignals, GracefulStopRequestsArriveOnTheEventLoop) {
    // Must come before the raises: by default SIGTERM, SIGHUP and SIGINT each end the process. A
    // second install has to return the same object.
    TerminationSignals* t = TerminationSignals::install();
    ASSERT_EQ(t, TerminationSignals::install());
    QList<int> received;
    QObject::connect(t, &TerminationSignals::terminationRequested, [&](int s) { received << s; });
    for (int s : {SIGTERM, SIGHUP, SIGINT}) {
        ASSERT_EQ(::raise(s), 0);
    }
    // Nothing is emitted inside the handler itself.
    EXPECT_TRUE(received.isEmpty());
    // Delivery needs the event loop to run, so it is pumped until all three have arrived; the
    // deadline turns a lost signal into a failure instead of a hang.
    QDeadlineTimer deadline(5000);
    while (received.size() < 3 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGHUP, SIGINT}));
}

// Resident kilobytes of the mapping that starts at the address, from /proc/self/smaps.
long residentKb(const void* start) {
    char head[32];
    // An smaps entry opens with "start-end" in hex. The dash makes the whole start address match,
    // not just a prefix of a longer one.
    std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(start));
    QFile f(QStringLiteral("/proc/self/smaps"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    bool in = false;
    for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
        if (line.startsWith(head)) {
            in = true;
        } else if (in && line.startsWith("Rss:")) {
            // The first Rss line after the matching header belongs to that mapping: "Rss:   1024
            // kB" is cut to "1024 kB" and gives 1024.
            return line.mid(4).trimmed().split(' ').first().toLong();
        }
    }
    ADD_FAILURE() << "no mapping at " << head;
    return -1;
}

// A mapping of a file made for the test, every page read (or written) once.
struct TestMapping {
    // 1048576 bytes, which is 256 steps of 4096 and the 1024 kB the tests expect of a fully
    // resident mapping.
    static constexpr size_t kSize = 1 << 20;
    void* at = MAP_FAILED;
    QByteArray content;

    TestMapping(const QString& path, int protection) {
        content.resize(kSize);
        for (size_t i = 0; i < kSize; ++i) {
            // i * 7 alone repeats every 256 bytes, which would make all pages alike. Adding i /
            // 4096 shifts each page, so page 3 starts with 3 and a page mixed up with its
            // neighbour shows in the comparison.
            content[i] = char((i * 7 + i / 4096) & 0xFF);
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            // Leaves the address at MAP_FAILED, which the tests assert against before using the
            // mapping.
            return;
        }
        f.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        // MAP_PRIVATE allows PROT_WRITE on a descriptor opened read-only, since writes go to a
        // copy and never reach the file.
        at = mmap(nullptr, kSize, protection, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (at != MAP_FAILED) {
            long sum = 0;
            for (size_t i = 0; i < kSize; i += 4096) {
                // One read per 4096 bytes faults the page in, as mmap alone makes nothing
                // resident; volatile keeps the reads from being dropped.
                sum += static_cast<const volatile char*>(at)[i];
            }
            EXPECT_NE(sum, -1);
        }
    }
    ~TestMapping() {
        if (at != MAP_FAILED) {
            munmap(at, kSize);
        }
    }
    // Compares with the expected bytes in memory, not the file, so a test that writes to the
    // mapping must change content too.
    bool readsAsFile() const { return std::memcmp(at, content.constData(), kSize) == 0; }
};

// The work runs and join waits for it; where the process may use more than one processor the
// thread starts on another one than its creator was on when it started it, and may then go
// anywhere the creator may.
TEST(SideThread, StartsItsWorkAwayFromItsCreatorsProcessorWhereThereIsAnother) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    struct Case {
        const char* name;
        const cpu_set_t* allowed;
    };
    for (const Case& c : {Case{"every processor", &all}, Case{"one processor", &one}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sched_setaffinity(0, sizeof *c.allowed, c.allowed), 0);
        cpu_set_t mask;
        CPU_ZERO(&mask);
        std::atomic<bool> done{false};
        SideThread t([&] {
            sched_getaffinity(0, sizeof mask, &mask);
            QThread::msleep(20);
            done = true;
        });
        const int keptOff = t.keptOff();
        t.join(); // the work's writes are seen from here
        EXPECT_TRUE(done);
        EXPECT_TRUE(CPU_EQUAL(&mask, c.allowed));
        if (CPU_COUNT(c.allowed) > 1) {
            ASSERT_GE(keptOff, 0);
            EXPECT_TRUE(CPU_ISSET(keptOff, c.allowed));
            ASSERT_GE(t.startedOn(), 0);
            EXPECT_NE(t.startedOn(), keptOff);
            EXPECT_TRUE(CPU_ISSET(t.startedOn(), c.allowed));
        } else {
            EXPECT_EQ(keptOff, -1);
            EXPECT_EQ(t.startedOn(), -1);
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// Font files mapped read-only leave the resident memory and read the same afterwards; a mapping
// holding a private copy of a page and a mapping of another kind of file are kept as they are.
TEST(ReleaseFontFilePages, ReleasesReadOnlyFontMappingsOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestMapping font(dir.filePath(QStringLiteral("face.TTF")), PROT_READ);
    TestMapping other(dir.filePath(QStringLiteral("face.dat")), PROT_READ);
    // A font mapped for writing whose first page was written, then made read-only: the written
    // page exists only in this process.
    TestMapping copied(dir.filePath(QStringLiteral("copied.otf")), PROT_READ | PROT_WRITE);
    ASSERT_NE(font.at, MAP_FAILED);
    ASSERT_NE(other.at, MAP_FAILED);
    ASSERT_NE(copied.at, MAP_FAILED);
    static_cast<char*>(copied.at)[0] = 'W';
    copied.content[0] = 'W';
    // With the same protection as the other mappings, only its privately written page tells this
    // one apart.
    ASSERT_EQ(mprotect(copied.at, TestMapping::kSize, PROT_READ), 0);
    const long fontBefore = residentKb(font.at);
    ASSERT_GE(fontBefore, 1024);

    const FontPageRelease released = ReleaseFontFilePages();
    // A lower bound, since the process may have font files of its own mapped.
    EXPECT_GE(released.mappings, 1);
    EXPECT_GE(released.bytes, fontBefore * 1024);
    EXPECT_EQ(residentKb(font.at), 0);
    EXPECT_EQ(residentKb(other.at), 1024);
    EXPECT_EQ(residentKb(copied.at), 1024);
    EXPECT_TRUE(font.readsAsFile());
    EXPECT_TRUE(other.readsAsFile());
    EXPECT_TRUE(copied.readsAsFile()) << "the written page was lost";
    EXPECT_GT(residentKb(font.at), 0) << "read again, the pages are mapped in again";
}

// The libraries only the start runs are released by their file names (any version), read-only and
// clean mappings only; other libraries stay resident.
TEST(ReleaseStartOnlyLibraryPages, ReleasesThoseLibrariesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestMapping icu(dir.filePath(QStringLiteral("libicudata.so.72.1")), PROT_READ);
    TestMapping expat(dir.filePath(QStringLiteral("libexpat.so.1")), PROT_READ);
    TestMapping other(dir.filePath(QStringLiteral("libQt6Gui.so.6")), PROT_READ);
    // Contains a listed library's name but does not start with it, so it must stay resident.
    TestMapping namedLike(dir.filePath(QStringLiteral("mylibicuuc.so")), PROT_READ);
    TestMapping copied(dir.filePath(QStringLiteral("libicuuc.so.72")), PROT_READ | PROT_WRITE);
    for (const TestMapping* m : {&icu, &expat, &other, &namedLike, &copied}) {
        ASSERT_NE(m->at, MAP_FAILED);
    }
    static_cast<char*>(copied.at)[0] = 'W';
    copied.content[0] = 'W';
    ASSERT_EQ(mprotect(copied.at, TestMapping::kSize, PROT_READ), 0);

    const FontPageRelease released = ReleaseStartOnlyLibraryPages();
    EXPECT_GE(released.mappings, 2);
    EXPECT_EQ(residentKb(icu.at), 0);
    EXPECT_EQ(residentKb(expat.at), 0);
    EXPECT_EQ(residentKb(other.at), 1024);
    EXPECT_EQ(residentKb(namedLike.at), 1024);
    EXPECT_EQ(residentKb(copied.at), 1024);
    for (const TestMapping* m : {&icu, &expat, &other, &namedLike, &copied}) {
        EXPECT_TRUE(m->readsAsFile());
    }
}

class RelaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "changing the user needs root";
        }
        passwd* pw = getpwnam("nobody");
        if (!pw) {
            GTEST_SKIP() << "no user 'nobody'";
        }
        nobody = pw->pw_uid;
        ASSERT_TRUE(dir.isValid());
        // QTemporaryDir makes a directory only its owner can enter; the other user has to create a
        // file in it. The digits are Qt's hex flags, not an octal mode.
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    }
    int waitFor(qint64 pid) {
        int status = 0;
        ::waitpid(pid_t(pid), &status, 0);
        // A child ended by a signal gives -1, which no exit code can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QTemporaryDir dir;
    uint nobody = 0;
};

TEST_F(RelaunchTest, RunsTheProgramAsTheUserWithTheMarkerSet) {
    const QString out = dir.filePath("out.txt");
    qputenv("SUDO_UID", "1234");
    RelaunchRequest r{
        nobody,
        "/bin/sh",
        {"-c", "id -u > \"$1\"; id -G >> \"$1\"; echo \"$ORVANE_RELAUNCHED:${SUDO_UID-none}\" >> \"$1\"", "sh", out},
        "ORVANE_RELAUNCHED"};
    const qint64 pid = relaunchAsUser(r);
    qunsetenv("SUDO_UID");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitFor(pid), 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].toUInt(), nobody);
    // Split into whole ids, so a group such as 1000 does not count as 0.
    EXPECT_FALSE(lines[1].split(' ').contains("0")) << "still in root's group";
    EXPECT_EQ(lines[2], "1:none");
}

TEST_F(RelaunchTest, RefusesRootAndUnknownUsers) {
    EXPECT_EQ(relaunchAsUser({0, "/bin/true", {}, "M"}), -1);
    EXPECT_EQ(relaunchAsUser({3999999999u, "/bin/true", {}, "M"}), -1);
}

TEST_F(RelaunchTest, AProgramThatCannotStartIsAFailureWithItsReason) {
    QString why;
    EXPECT_EQ(relaunchAsUser({nobody, dir.filePath("missing-program"), {}, "M"}, &why), -1);
    EXPECT_TRUE(why.startsWith("cannot start " + dir.filePath("missing-program") + ": ")) << why.toStdString();
    // Reuses the string from the failure above, so the new reason must replace the old one.
    EXPECT_EQ(relaunchAsUser({3999999999u, "/bin/true", {}, "M"}, &why), -1);
    EXPECT_EQ(why, "no user with the id 3999999999");
}

} // namespace
