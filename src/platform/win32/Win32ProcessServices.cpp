// Process services on Windows (compiled on Windows only).
#include "platform/os/ProcessServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include <shellapi.h>
#include <windows.h>

qint64 relaunchAsUser(const RelaunchRequest& request) {
    // The desktop shell starts the program with its own (normally unelevated) rights. The
    // marker cannot travel through the shell; the elevated process ends anyway.
    const std::wstring file = L"explorer";
    const std::wstring params = QDir::toNativeSeparators(request.program).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = params.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) ? 0 : -1;
}

namespace {
TerminationSignals* g_instance = nullptr;

BOOL WINAPI onConsoleEvent(DWORD type) {
    if (!g_instance) {
        return FALSE;
    }
    // Runs on a thread of its own: hand the request to the event loop.
    QMetaObject::invokeMethod(g_instance, "terminationRequested", Qt::QueuedConnection, Q_ARG(int, int(type)));
    return TRUE;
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
    g_instance = this;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
