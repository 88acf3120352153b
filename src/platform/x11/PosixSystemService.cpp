// SystemService on POSIX systems (Linux and the like).
#include "platform/os/SystemService.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

class PosixSystemService final : public SystemService {
public:
    // The effective id decides, as it does for permission checks; userName uses the same id, so
    // the two agree.
    bool isAdministrator() override { return ::geteuid() == 0; }

    QString userName() override {
        const uid_t uid = ::geteuid();
        // sysconf gives -1 when the system states no limit, hence the fallback size.
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        if (size <= 0) {
            size = 16384;
        }
        std::vector<char> buf(static_cast<size_t>(size));
        struct passwd pw;
        struct passwd* found = nullptr;
        // A missing entry is no error: the call returns 0 and leaves found null. The name points
        // into buf, so it is converted before buf goes away.
        if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name &&
            found->pw_name[0] != '\0') {
            return QString::fromLocal8Bit(found->pw_name);
        }
        // A user without an entry in the user database still needs a stable name.
        return QString::number(uid);
    }

    QString computerName() override { return QSysInfo::machineHostName(); }

    SystemVersion version() override {
        SystemVersion v;
        v.name = QSysInfo::prettyProductName();
        // The name describes the distribution, the numbers the kernel: "6.8.0-45-generic" gives
        // major 6 and minor 8. A missing or non-numeric part becomes 0.
        const QStringList parts = QSysInfo::kernelVersion().split(u'.');
        v.major = parts.value(0).toInt();
        v.minor = parts.value(1).toInt();
        return v;
    }

    // errno belongs to the calling thread and later calls may overwrite it, so ask right after the
    // failure.
    int lastErrorCode() override { return errno; }

    QString errorText(int code) override {
        char buf[256] = {};
        // The GNU variant may return a static text instead of filling the buffer.
        const char* text = ::strerror_r(code, buf, sizeof buf);
        return QString::fromLocal8Bit(text ? text : buf);
    }

    // POSIX has no short file names, so both conversions return the path unchanged, whether it
    // exists or not.
    QString shortPathName(const QString& path) override { return path; }
    QString longPathName(const QString& path) override { return path; }

    QString executablePath() override {
        // applicationFilePath needs the application object; before that exists, the link in /proc
        // gives the path.
        if (QCoreApplication::instance()) {
            return QCoreApplication::applicationFilePath();
        }
        return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    }
};

} // namespace

std::unique_ptr<SystemService> createPlatformSystemService() {
    return std::make_unique<PosixSystemService>();
}
