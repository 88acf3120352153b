#include "platform/os/ProcessServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(TerminationSignals, GracefulStopRequestsArriveOnTheEventLoop) {
    TerminationSignals* t = TerminationSignals::install();
    ASSERT_EQ(t, TerminationSignals::install());
    QList<int> received;
    QObject::connect(t, &TerminationSignals::terminationRequested, [&](int s) { received << s; });
    for (int s : {SIGTERM, SIGHUP, SIGINT}) {
        ASSERT_EQ(::raise(s), 0);
    }
    // Nothing is emitted inside the handler itself.
    EXPECT_TRUE(received.isEmpty());
    QDeadlineTimer deadline(5000);
    while (received.size() < 3 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGHUP, SIGINT}));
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
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    }
    int waitFor(qint64 pid) {
        int status = 0;
        ::waitpid(pid_t(pid), &status, 0);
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
    EXPECT_EQ(relaunchAsUser({3999999999u, "/bin/true", {}, "M"}, &why), -1);
    EXPECT_EQ(why, "no user with the id 3999999999");
}

} // namespace
