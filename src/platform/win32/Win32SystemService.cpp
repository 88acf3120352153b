// SystemService on Win32 (compiled on Windows only).
#include "platform/os/SystemService.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <windows.h>

#include <vector>

namespace {

class Win32SystemService final : public SystemService {
public:
    bool isAdministrator() override {
        DWORD size = 0;
        // The first call has no buffer and is meant to fail with ERROR_INSUFFICIENT_BUFFER,
        // leaving the needed length in size. Any other outcome gives no usable length.
        if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, nullptr, &size) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            return false;
        }
        std::vector<BYTE> sid(size);
        if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid.data(), &size)) {
            return false;
        }
        BOOL member = FALSE;
        // A null token means the calling thread's own identity. Under UAC an administrator's
        // unelevated process carries the group for denial only, so member stays FALSE there.
        if (!CheckTokenMembership(nullptr, sid.data(), &member)) {
            return false;
        }
        return member != FALSE;
    }

    QString userName() override {
        wchar_t buf[256] = {};
        // One less than the buffer, so the zeroed last element always ends the string. The
        // returned length counts the terminator and is therefore not used for the conversion.
        DWORD len = 255;
        if (!GetUserNameW(buf, &len)) {
            return QString();
        }
        return QString::fromWCharArray(buf);
    }

    QString computerName() override {
        wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1] = {};
        DWORD len = MAX_COMPUTERNAME_LENGTH + 1;
        // Unlike GetUserNameW, this call returns the length without the terminator, so len fits
        // the conversion as it is.
        return GetComputerNameW(buf, &len) ? QString::fromWCharArray(buf, int(len)) : QString();
    }

    SystemVersion version() override {
        SystemVersion v;
        v.platformId = 2;
        // A version such as 10.0.19045 gives major 10 and minor 0; value() yields an empty string
        // for a part that is absent, which converts to 0.
        const QStringList parts = QSysInfo::kernelVersion().split(u'.');
        v.major = parts.value(0).toInt();
        v.minor = parts.value(1).toInt();
        v.name = QSysInfo::prettyProductName();
        return v;
    }

    // Ask directly after the failed call, since other system calls in between may overwrite the
    // code.
    int lastErrorCode() override { return int(GetLastError()); }

    QString errorText(int code) override {
        wchar_t* text = nullptr;
        const DWORD n =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        // The text is kept as the system gives it, including a closing line break; an unknown code
        // gives an empty string.
        QString out = n ? QString::fromWCharArray(text, int(n)) : QString();
        if (text) {
            LocalFree(text);
        }
        return out;
    }

    QString shortPathName(const QString& path) override { return convert(path, &GetShortPathNameW); }
    QString longPathName(const QString& path) override { return convert(path, &GetLongPathNameW); }

    QString executablePath() override { return QCoreApplication::applicationFilePath(); }

private:
    // Asks for the size first, then converts. The size counts the terminator but the second result
    // does not: for C:\Program Files need is 17 and n is 16. An n of need or more means the name
    // grew between the calls; then, as on any failure such as a path that does not exist, the
    // input comes back unchanged.
    static QString convert(const QString& path, DWORD(WINAPI* fn)(LPCWSTR, LPWSTR, DWORD)) {
        const std::wstring in = path.toStdWString();
        const DWORD need = fn(in.c_str(), nullptr, 0);
        if (need == 0) {
            return path;
        }
        std::vector<wchar_t> buf(need);
        const DWORD n = fn(in.c_str(), buf.data(), need);
        return (n > 0 && n < need) ? QString::fromWCharArray(buf.data(), int(n)) : path;
    }
};

} // namespace

std::unique_ptr<SystemService> createPlatformSystemService() {
    return std::make_unique<Win32SystemService>();
}
