/*
 * Forks Xvfb with the write end of a pipe as its -displayfd and reads the chosen display number
 * from the other end. Only after a number has arrived does the constructor change the environment.
 * On each failure path m_error is set and m_pid stays or becomes -1, which leaves the destructor
 * nothing to stop.
 */
#include "XvfbSession.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the arguments from /proc because the object may be built before main() receives argv. They
// are separated by NUL bytes, hence the std::string search.
bool listingTestsOnly() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return args.find("--gtest_list_tests") != std::string::npos;
}

} // namespace

XvfbSession::XvfbSession(const char* screen) {
    if (listingTestsOnly()) {
        m_error = QStringLiteral("not started while listing tests");
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        return;
    }
    const std::string fdText = std::to_string(fds[1]);
    const pid_t pid = fork();
    if (pid < 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        // The write end stays open across exec, under the number passed in fdText.
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the static destructors and exit handlers
        // copied from the parent.
        _exit(127);
    }
    // Without this the parent would itself keep the pipe open, and read would never report end of
    // file after Xvfb died.
    close(fds[1]);
    m_pid = pid;

    // Xvfb writes the display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // Short waits let the deadline be checked again. The number may come in pieces, so they
        // are joined until the newline: "99\n" becomes display ":99".
        if (poll(&p, 1, 200) > 0) {
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) {
                break; // server gone
            }
            number.append(buf, size_t(n));
            if (number.find('\n') != std::string::npos) {
                break;
            }
        }
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    if (number.empty()) {
        m_error = QStringLiteral("Xvfb did not report a display");
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return;
    }
    m_display = QStringLiteral(":") + QString::fromStdString(number);
    qputenv("DISPLAY", m_display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
}

XvfbSession::~XvfbSession() {
    if (m_pid <= 0) {
        return;
    }
    kill(m_pid, SIGTERM);
    // Up to 50 waits of 100 ms, about 5 seconds, for a normal exit before SIGKILL; waitpid also
    // reaps the child.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            return;
        }
        usleep(100 * 1000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}
