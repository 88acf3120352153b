// Process services on POSIX systems.
#include "platform/os/ProcessServices.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// Everything the child needs is prepared before fork: after fork only async-signal-safe calls.
struct ExecPlan {
    std::vector<QByteArray> argStore;
    std::vector<QByteArray> envStore;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::vector<gid_t> groups;
    uid_t uid = 0;
    gid_t gid = 0;
};

bool prepare(const RelaunchRequest& r, ExecPlan& plan) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(r.uid, &pw, buf.data(), buf.size(), &found) != 0 || !found) {
        return false;
    }
    plan.uid = pw.pw_uid;
    plan.gid = pw.pw_gid;
    int count = 64;
    plan.groups.resize(count);
    if (getgrouplist(pw.pw_name, pw.pw_gid, plan.groups.data(), &count) < 0) {
        plan.groups.resize(count);
        if (getgrouplist(pw.pw_name, pw.pw_gid, plan.groups.data(), &count) < 0) {
            return false;
        }
    }
    plan.groups.resize(count);

    plan.argStore.push_back(r.program.toLocal8Bit());
    for (const QString& a : r.arguments) {
        plan.argStore.push_back(a.toLocal8Bit());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromLocal8Bit(pw.pw_dir));
    env.insert(QStringLiteral("USER"), QString::fromLocal8Bit(pw.pw_name));
    env.insert(QStringLiteral("LOGNAME"), QString::fromLocal8Bit(pw.pw_name));
    if (pw.pw_shell && *pw.pw_shell) {
        env.insert(QStringLiteral("SHELL"), QString::fromLocal8Bit(pw.pw_shell));
    }
    // The invoking user's own variables say nothing to the child: it is that user.
    for (const char* v : {"SUDO_UID", "SUDO_GID", "SUDO_USER", "SUDO_COMMAND", "PKEXEC_UID"}) {
        env.remove(QString::fromLatin1(v));
    }
    if (!r.markerName.isEmpty()) {
        env.insert(QString::fromLatin1(r.markerName), QStringLiteral("1"));
    }
    for (const QString& kv : env.toStringList()) {
        plan.envStore.push_back(kv.toLocal8Bit());
    }
    for (QByteArray& a : plan.argStore) {
        plan.argv.push_back(a.data());
    }
    plan.argv.push_back(nullptr);
    for (QByteArray& e : plan.envStore) {
        plan.envp.push_back(e.data());
    }
    plan.envp.push_back(nullptr);
    return true;
}

} // namespace

qint64 relaunchAsUser(const RelaunchRequest& request) {
    ExecPlan plan;
    if (request.uid == 0 || !prepare(request, plan)) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        // Groups first, then the group, then the user: once the uid is dropped nothing else can
        // be changed. Any failure ends the child before it runs the program as root.
        if (setgroups(plan.groups.size(), plan.groups.data()) != 0 || setgid(plan.gid) != 0 || setuid(plan.uid) != 0 ||
            getuid() != plan.uid || geteuid() != plan.uid || setuid(0) == 0) {
            _exit(127);
        }
        execve(plan.argv[0], plan.argv.data(), plan.envp.data());
        _exit(127);
    }
    return pid;
}

// ---------------------------------------------------------------------------------------------

namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int signo) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &b, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals* TerminationSignals::install() {
    static TerminationSignals* instance = [] {
        auto* t = new TerminationSignals(QCoreApplication::instance());
        t->setUp();
        return t;
    }();
    return instance;
}

void TerminationSignals::setUp() {
    // The handler only writes the signal number into a socket; the event loop reads it and
    // emits the signal, where closing windows and writing files is safe.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        return;
    }
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char b = 0;
        if (::read(g_signalPipe[0], &b, 1) == 1) {
            Q_EMIT terminationRequested(int(b));
        }
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(s, &sa, nullptr);
    }
}
