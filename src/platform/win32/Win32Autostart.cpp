// Autostart on Windows: a shell link in the user's Startup folder.
#include "platform/os/Autostart.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

// Turns a result code into readable text. A code the system has no message for comes out as eight
// hex digits with leading zeros, so it can still be looked up; the cast to unsigned keeps failure
// codes, which are negative, from being printed with a sign.
QString hresultText(HRESULT hr) {
    wchar_t* buf = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(hr), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    QString text = n && buf ? QString::fromWCharArray(buf, int(n)).trimmed()
                            : QStringLiteral("0x%1").arg(quint32(hr), 8, 16, QLatin1Char('0'));
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which has to go back
    // through LocalFree.
    if (buf) {
        LocalFree(buf);
    }
    return text;
}

class Win32Autostart : public Autostart {
public:
    // Each step runs only while hr is still a success, so the first failure skips the rest and is
    // the one reported. From the moment the name is chosen, r.file is filled in on failure too.
    AutostartResult registerProgram(const QString& target, const QString& linkName, const QString& arguments) override {
        AutostartResult r;
        PWSTR folder = nullptr;
        HRESULT hr = SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_CREATE, nullptr, &folder);
        if (FAILED(hr)) {
            r.error = hresultText(hr);
            return r;
        }
        const QString dir = QString::fromWCharArray(folder);
        CoTaskMemFree(folder);
        const QString nativeTarget = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
        // Three cases: an empty name with target C:\Tools\app.exe gives app.exeへのショートカット.lnk in
        // the Startup folder, Tool gives Tool.lnk there, and a name with a separator, such as
        // D:\Links\Tool, is taken as a path of its own and becomes D:\Links\Tool.lnk.
        if (linkName.isEmpty()) {
            r.file = dir + u'\\' + QFileInfo(target).fileName() + QStringLiteral("へのショートカット.lnk");
        } else if (linkName.contains(u'\\') || linkName.contains(u'/')) {
            r.file = linkName + QStringLiteral(".lnk");
        } else {
            r.file = dir + u'\\' + linkName + QStringLiteral(".lnk");
        }

        // Fails when the thread already runs in another apartment mode. COM is usable then all the
        // same, so the result only decides whether CoUninitialize is owed below.
        const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IShellLinkW* link = nullptr;
        IPersistFile* file = nullptr;
        hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link));
        if (SUCCEEDED(hr)) {
            hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        }
        if (SUCCEEDED(hr)) {
            hr = link->SetPath(reinterpret_cast<LPCWSTR>(nativeTarget.utf16()));
        }
        if (SUCCEEDED(hr) && !arguments.trimmed().isEmpty()) {
            hr = link->SetArguments(reinterpret_cast<LPCWSTR>(arguments.utf16()));
        }
        if (SUCCEEDED(hr)) {
            const QString workDir = QDir::toNativeSeparators(QFileInfo(nativeTarget).absolutePath()) + u'\\';
            hr = link->SetWorkingDirectory(reinterpret_cast<LPCWSTR>(workDir.utf16()));
        }
        if (SUCCEEDED(hr)) {
            const QString nativeFile = QDir::toNativeSeparators(r.file);
            hr = file->Save(reinterpret_cast<LPCWSTR>(nativeFile.utf16()), FALSE);
        }
        // Both interfaces must be released before CoUninitialize, which may unload the code behind
        // them.
        if (file) {
            file->Release();
        }
        if (link) {
            link->Release();
        }
        if (SUCCEEDED(init)) {
            CoUninitialize();
        }
        if (FAILED(hr)) {
            r.error = hresultText(hr);
            return r;
        }
        r.ok = true;
        return r;
    }
};

} // namespace

std::unique_ptr<Autostart> createPlatformAutostart() {
    return std::make_unique<Win32Autostart>();
}
