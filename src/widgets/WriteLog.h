#pragma once
// Diagnostic log files: one comma-separated line per event, optionally one file per day of the
// month (old day files purged), failures reported through ErrorMsg instead of exceptions.
//
// Line: date,time,"process","event","details" with CR LF, in the locale's 8-bit encoding.
// File name: empty = the program file with its extension replaced by ".log"; a name with a folder
// that starts with "." is taken relative to the program's folder; a bare name lies in the
// program's folder. With one file per day, the day of the month goes before the first "." of the
// file name ("orvane.log" -> "orvane14.log"), and at the first successful write every day file
// last modified before (tomorrow minus one month) is deleted.
//
// A failed attempt is retried up to ten times in all, 10 ms apart (the wait can be replaced), so
// a file held open for a moment by another process does not lose the line; that pause happens
// only after a failure.
#include <QObject>
#include <QString>

#include <functional>

class WriteLogCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString ProcName READ ProcName WRITE SetProcName)
    Q_PROPERTY(bool MakeHIBETU_Flg READ MakeHIBETU_Flg WRITE SetMakeHIBETU_Flg)
    Q_PROPERTY(bool OutputMiliSec_Flg READ OutputMiliSec_Flg WRITE SetOutputMiliSec_Flg)
    Q_PROPERTY(QString ErrorMsg READ ErrorMsg)
public:
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& v) { FFileName = v; }
    QString ProcName() const { return FProcName; }
    void SetProcName(const QString& v) { FProcName = v; }
    // One file per day of the month.
    bool MakeHIBETU_Flg() const { return FMakeHIBETU_Flg; }
    void SetMakeHIBETU_Flg(bool v) { FMakeHIBETU_Flg = v; }
    // Time stamps with milliseconds.
    bool OutputMiliSec_Flg() const { return FOutputMiliSec_Flg; }
    void SetOutputMiliSec_Flg(bool v) { FOutputMiliSec_Flg = v; }
    // The failure text of the last PutLog (empty when every attempt succeeded).
    QString ErrorMsg() const { return FErrorMsg; }

    // Appends one line; true when no attempt failed.
    bool PutLog(const QString& P_EVENT, const QString& P_MSG);

    // The pause between failed attempts (10 ms by default).
    void setRetryWait(std::function<void()> wait) { FWait = std::move(wait); }
    // The program file the default and relative names are based on (the running program's by
    // default).
    void setExecutablePathForTesting(const QString& path) { FExePath = path; }

protected:
    WriteLogCore(QObject* AOwner, bool quotedHeader, bool purgeAlways);

private:
    bool resolveFileName(QString& path);
    void purgeOldDayFiles(const QString& baseName);
    QString executablePath() const;

    bool FEnabled = true;
    QString FFileName;
    QString FProcName;
    bool FMakeHIBETU_Flg = true;
    bool FOutputMiliSec_Flg = false;
    QString FErrorMsg;
    bool WK_DeleteFlg = true;

    const bool FQuotedHeader;
    const bool FPurgeAlways;
    QString FLastPath;
    QString FExePath;
    std::function<void()> FWait;
};

// The log writer component: header with quoted captions; old day files are purged only when one
// file per day is on.
class TWriteLog : public WriteLogCore {
    Q_OBJECT
public:
    explicit TWriteLog(QObject* AOwner = nullptr) : WriteLogCore(AOwner, true, false) {}
};

namespace LOG {
// The log class of the common utilities; adds nothing to TWriteLog.
class TLOG : public TWriteLog {
    Q_OBJECT
public:
    using TWriteLog::TWriteLog;
};
} // namespace LOG

namespace DebugWndUnit {
// The stand-alone debug log: the same file format with a plain header line, and old day files
// purged whether or not one file per day is on.
class TLOG : public WriteLogCore {
    Q_OBJECT
public:
    explicit TLOG(QObject* AOwner = nullptr) : WriteLogCore(AOwner, false, true) {}
};

// The program's one debug log (the program file's path + ".log", milliseconds on), created on
// first use and kept until the process ends.
TLOG& GlobalLog();
} // namespace DebugWndUnit

namespace writelog {
// The file a FileName resolves to for the program file exePath (before the day is inserted).
QString resolveBaseName(const QString& fileName, const QString& exePath);
// baseName with the two-digit day inserted before the first "." of its file name (or appended).
QString dayFileName(const QString& baseName, int day);
} // namespace writelog
