// Process services on Windows (compiled on Windows only).
#include "platform/os/ProcessServices.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <shellapi.h>
#include <windows.h>

#include <thread>

qint64 relaunchAsUser(const RelaunchRequest& request, QString* error) {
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
    if (ShellExecuteExW(&info)) {
        return 0;
    }
    if (error) {
        *error = QStringLiteral("the desktop shell did not start the program (error %1)").arg(GetLastError());
    }
    return -1;
}

FontPageRelease ReleaseFontFilePages() {
    // Nothing is released here: the font pages stay as the system keeps them.
    return {};
}

FontPageRelease ReleaseStartOnlyLibraryPages() {
    // Nothing is released here either.
    return {};
}

FontPageRelease ReleaseStartPages() {
    return {};
}

QString runningProgramPath(const char* argv0) {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n > 0 && n < path.size()) {
        path.resize(n);
        return QDir::fromNativeSeparators(QString::fromStdWString(path));
    }
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath();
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

bool TerminationSignals::setUp() {
    g_instance = this;
    if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        qWarning("termination signals: no console handler (error %lu)", GetLastError());
        return false;
    }
    return true;
}

// An ordinary thread: where it starts is left to the system.
struct SideThread::Impl {
    std::thread thread;
};

SideThread::SideThread(std::function<void()> work) : FImpl(std::make_unique<Impl>()) {
    FImpl->thread = std::thread(std::move(work));
}

SideThread::~SideThread() {
    join();
}

int SideThread::startedOn() const {
    return -1;
}

void SideThread::join() {
    if (FImpl->thread.joinable()) {
        FImpl->thread.join();
    }
}
