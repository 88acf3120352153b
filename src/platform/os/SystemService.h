#pragma once
// Facts about the running process and the machine that the common utilities report: rights,
// user, host, system version, the last error, path forms and the program file. One abstract
// interface; the POSIX and Win32 implementations are chosen by the build, and tests may
// substitute a fake.
#include <QString>

#include <memory>

struct SystemVersion {
    // Windows: 1 for the 9x family, 2 for NT (the platform ids of the version API); -1 elsewhere.
    int platformId = -1;
    int major = 0;
    int minor = 0;
    // The system's own name for itself ("Debian GNU/Linux 12 (bookworm)", "Windows 10 Version 22H2").
    QString name;
};

class SystemService {
public:
    virtual ~SystemService();

    // True when the process runs with administrator rights: on POSIX systems when the effective
    // user is root; on Windows when the token has the built-in Administrators group enabled.
    // False whenever the question cannot be answered.
    virtual bool isAdministrator() = 0;
    // The login name of the user the process runs as (POSIX: the effective user's entry in the
    // user database, never the environment, since it becomes part of folder names).
    virtual QString userName() = 0;
    virtual QString computerName() = 0;
    virtual SystemVersion version() = 0;
    // The calling thread's last error code (errno, GetLastError) and the system's text for a code.
    virtual int lastErrorCode() = 0;
    virtual QString errorText(int code) = 0;
    // The short (8.3) and long forms of a path; systems without short names return it unchanged.
    virtual QString shortPathName(const QString& path) = 0;
    virtual QString longPathName(const QString& path) = 0;
    // The full path of the running program file.
    virtual QString executablePath() = 0;
};

// The platform's implementation, created on first use. Tests may replace it.
SystemService& systemService();
// Replaces the service returned by systemService() (nullptr restores the platform's).
void setSystemServiceForTesting(SystemService* service);
std::unique_ptr<SystemService> createPlatformSystemService();
