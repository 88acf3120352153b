#pragma once
// A private Xvfb display for a test program whose own QApplication must live on X11.
//
// Declare one at namespace scope in the test file:
//     static XvfbSession xvfb;
// It runs before main(), so before the QApplication exists: it starts Xvfb on a free display
// number (the server picks it and reports it through -displayfd), waits until the server accepts
// connections, and sets DISPLAY and QT_QPA_PLATFORM=xcb. The server is killed when the program
// ends, after the QApplication has gone. Listing the tests (--gtest_list_tests) starts nothing.
#include <QString>

#include <sys/types.h>

class XvfbSession {
public:
    explicit XvfbSession(const char* screen = "1280x1024x24");
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool running() const { return m_pid > 0 && !m_display.isEmpty(); }
    // ":N", empty when not running.
    QString display() const { return m_display; }
    // Why the server is not running, for a test to report.
    QString error() const { return m_error; }

private:
    pid_t m_pid = -1;
    QString m_display;
    QString m_error;
};
