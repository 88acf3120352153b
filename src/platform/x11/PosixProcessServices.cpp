// Process services on POSIX systems.
#include "platform/os/ProcessServices.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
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

qint64 relaunchAsUser(const RelaunchRequest& request, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return qint64(-1);
    };
    ExecPlan plan;
    if (request.uid == 0) {
        return fail(QStringLiteral("the user to run as is root"));
    }
    if (!prepare(request, plan)) {
        return fail(QStringLiteral("no user with the id %1").arg(request.uid));
    }
    // The child reports a failure before or at execve through this pipe; a successful execve
    // closes it (close-on-exec), so end of file means the program runs.
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    const pid_t pid = fork();
    if (pid < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(QString::fromLocal8Bit(std::strerror(e)));
    }
    if (pid == 0) {
        ::close(report[0]);
        // Groups first, then the group, then the user: once the uid is dropped nothing else can
        // be changed. Any failure ends the child before it runs the program as root.
        int step = 0; // 0 identity, 1 start
        if (setgroups(plan.groups.size(), plan.groups.data()) == 0 && setgid(plan.gid) == 0 && setuid(plan.uid) == 0 &&
            getuid() == plan.uid && geteuid() == plan.uid && setuid(0) != 0) {
            step = 1;
            execve(plan.argv[0], plan.argv.data(), plan.envp.data());
        }
        const int failure[2] = {step, errno};
        [[maybe_unused]] const ssize_t n = ::write(report[1], failure, sizeof failure);
        _exit(127);
    }
    ::close(report[1]);
    int failure[2] = {0, 0};
    ssize_t got = 0;
    do {
        got = ::read(report[0], failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == 0) {
        return pid;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got != ssize_t(sizeof failure)) {
        return fail(QStringLiteral("the new process ended before it started the program"));
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(failure[1]));
    return fail(failure[0] == 0 ? QStringLiteral("cannot take the identity of user %1: %2").arg(request.uid).arg(reason)
                                : QStringLiteral("cannot start %1: %2").arg(request.program, reason));
}

QString runningProgramPath(const char* argv0) {
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!self.isEmpty()) {
        return self;
    }
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath();
}

// ---------------------------------------------------------------------------------------------

namespace {

bool isFontFile(const char* path) {
    const char* dot = std::strrchr(path, '.');
    if (!dot) {
        return false;
    }
    for (const char* ext : {".ttf", ".otf", ".ttc", ".otc", ".pfb", ".pfa", ".pcf"}) {
        if (strcasecmp(dot, ext) == 0) {
            return true;
        }
    }
    return false;
}

// The libraries only the start runs: ICU (the eras are read from its data once, into a table of
// the program's own) and expat (fontconfig reads its configuration with it once).
bool isStartOnlyLibrary(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    for (const char* prefix : {"libicudata.so", "libicuuc.so", "libicui18n.so", "libexpat.so"}) {
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
            return true;
        }
    }
    return false;
}

// One mapping of /proc/self/smaps as far as the release needs it.
struct Mapping {
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool candidate = false; // a file the release is for, mapped without write access
    long rssKb = 0;
    long anonymousKb = -1; // pages of the mapping that became private copies
};

// Releases the resident pages of the read-only file mappings whose path isWanted accepts and of
// which no page became a private copy.
FontPageRelease releaseFileMappings(bool (*isWanted)(const char* path)) {
    FontPageRelease released;
    std::vector<Mapping> mappings;
    if (FILE* f = std::fopen("/proc/self/smaps", "re")) {
        char* line = nullptr;
        size_t capacity = 0;
        while (getline(&line, &capacity, f) > 0) {
            // A mapping's fields ("Rss:", "VmFlags:", ...) begin with a capital letter, its header
            // line with its start address in lower-case hex: most lines are fields, and only two
            // of them are wanted.
            if (std::isupper(static_cast<unsigned char>(line[0]))) {
                if (!mappings.empty()) {
                    if (std::strncmp(line, "Rss:", 4) == 0) {
                        mappings.back().rssKb = std::strtol(line + 4, nullptr, 10);
                    } else if (std::strncmp(line, "Anonymous:", 10) == 0) {
                        mappings.back().anonymousKb = std::strtol(line + 10, nullptr, 10);
                    }
                }
                continue;
            }
            unsigned long start = 0;
            unsigned long end = 0;
            char perms[5] = {};
            int pathAt = 0;
            if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) == 3 && pathAt > 0) {
                char* path = line + pathAt;
                path[std::strcspn(path, "\n")] = '\0';
                Mapping m;
                m.start = start;
                m.end = end;
                m.candidate = perms[0] == 'r' && perms[1] == '-' && path[0] == '/' && isWanted(path);
                mappings.push_back(m);
            }
        }
        std::free(line);
        std::fclose(f);
    }
    for (const Mapping& m : mappings) {
        // A private copy of a page would be lost by the release, not read again from the file.
        if (!m.candidate || m.anonymousKb != 0 || m.rssKb == 0) {
            continue;
        }
        if (madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED) == 0) {
            ++released.mappings;
            released.bytes += qint64(m.rssKb) * 1024;
        }
    }
    return released;
}

} // namespace

FontPageRelease ReleaseFontFilePages() {
    return releaseFileMappings(isFontFile);
}

FontPageRelease ReleaseStartOnlyLibraryPages() {
    return releaseFileMappings(isStartOnlyLibrary);
}

FontPageRelease ReleaseStartPages() {
    return releaseFileMappings([](const char* path) { return isFontFile(path) || isStartOnlyLibrary(path); });
}

namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int signo) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &b, 1);
    errno = saved;
}

void closeSignalPipe() {
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}
} // namespace

bool TerminationSignals::setUp() {
    // The handler only writes the signal number into a socket; the event loop reads it and
    // emits the signal, where closing windows and writing files is safe.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        qWarning("termination signals: no socket pair: %s", std::strerror(errno));
        return false;
    }
    // A blocking write end could stop the handler, and with it the program, on a full socket.
    const int flags = ::fcntl(g_signalPipe[1], F_GETFL);
    if (flags < 0 || ::fcntl(g_signalPipe[1], F_SETFL, flags | O_NONBLOCK) != 0) {
        qWarning("termination signals: cannot make the socket non-blocking: %s", std::strerror(errno));
        closeSignalPipe();
        return false;
    }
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
    bool all = true;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(s, &sa, nullptr) != 0) {
            qWarning("termination signals: cannot handle signal %d: %s", s, std::strerror(errno));
            all = false;
        }
    }
    return all;
}

// ---------------------------------------------------------------------------------------------
// A thread started away from its creator's processor

struct SideThread::Impl {
    std::function<void()> work;
    pthread_t native{};
    bool nativeRunning = false;
    std::thread ordinary; // where the processors cannot be chosen
#ifdef __linux__
    cpu_set_t creatorsProcessors{}; // given back once the thread runs
#endif
    int startedOn = -1;

    static void* run(void* self) {
        auto* impl = static_cast<Impl*>(self);
#ifdef __linux__
        impl->startedOn = sched_getcpu();
        // Running elsewhere now, the thread (and any thread its work starts) may go anywhere.
        sched_setaffinity(0, sizeof impl->creatorsProcessors, &impl->creatorsProcessors);
#endif
        impl->work();
        return nullptr;
    }
};

SideThread::SideThread(std::function<void()> work) : FImpl(std::make_unique<Impl>()) {
    FImpl->work = std::move(work);
#ifdef __linux__
    const int here = sched_getcpu();
    cpu_set_t& all = FImpl->creatorsProcessors;
    CPU_ZERO(&all);
    pthread_attr_t attr;
    if (here >= 0 && sched_getaffinity(0, sizeof all, &all) == 0 && CPU_ISSET(here, &all) && CPU_COUNT(&all) > 1 &&
        pthread_attr_init(&attr) == 0) {
        cpu_set_t others = all;
        CPU_CLR(here, &others);
        if (pthread_attr_setaffinity_np(&attr, sizeof others, &others) == 0 &&
            pthread_create(&FImpl->native, &attr, &Impl::run, FImpl.get()) == 0) {
            FImpl->nativeRunning = true;
            FKeptOff = here;
        }
        pthread_attr_destroy(&attr);
    }
#endif
    if (!FImpl->nativeRunning) {
        FImpl->ordinary = std::thread(FImpl->work);
    }
}

SideThread::~SideThread() {
    join();
}

int SideThread::startedOn() const {
    return FImpl->startedOn;
}

void SideThread::join() {
    if (FImpl->nativeRunning) {
        pthread_join(FImpl->native, nullptr);
        FImpl->nativeRunning = false;
    } else if (FImpl->ordinary.joinable()) {
        FImpl->ordinary.join();
    }
}
