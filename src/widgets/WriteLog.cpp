/*
 * Appends time-stamped event lines to a log file whose path is worked out anew on each attempt.
 * PutLog drives it: resolveFileName turns the set name into a path, purges old day files until it
 * has first succeeded, and creates the folder and the file with its header where they do not
 * exist; PutLog then opens that path for appending. Failures are kept as text in FErrorMsg and
 * retried. FLastPath, the last path resolved with success, takes the lines when a new file cannot
 * be made.
 */
#include "widgets/WriteLog.h"

#include "platform/DateTime.h"
#include "platform/FormatDateTime.h"
#include "platform/os/SystemService.h"
#include "widgets/QenCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>

namespace {

// Backslashes separate folders only where the platform says so.
const bool kWindowsPaths = QDir::separator() == u'\\';

// Where the platform separates folders with "/" only, a backslash is an ordinary letter of a file
// name and must not split it.
bool isSeparator(QChar c) {
    return c == u'/' || (kWindowsPaths && c == u'\\');
}

qsizetype lastSeparator(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i])) {
            return i;
        }
    }
    return -1;
}

QString openFailed(const QString& path, const QString& error) {
    return QStringLiteral("ログファイル(") + path + QStringLiteral(")のOPENに失敗しました") + u'\r' + error;
}

QString writeFailed(const QString& path, const QString& error) {
    return QStringLiteral("ログファイル(") + path + QStringLiteral(")の出力に失敗しました") + u'\r' + error;
}

QString formatted(const QString& format, TDateTime dt) {
    QString out;
    FormatDateTime(format, dt, out);
    return out;
}

} // namespace

namespace writelog {

QString resolveBaseName(const QString& fileName, const QString& exePath) {
    const qsizetype exeSep = lastSeparator(exePath);
    const QString exeFolder = exePath.left(exeSep + 1); // with its final separator
    if (fileName.isEmpty()) {
        const qsizetype dot = exePath.lastIndexOf(u'.');
        // A dot counts as the start of the extension only after the last separator:
        // "/opt/app.d/tool" becomes "/opt/app.d/tool.log", not "/opt/app.log".
        return (dot > exeSep ? exePath.left(dot) : exePath) + QStringLiteral(".log");
    }
    if (lastSeparator(fileName) >= 0) {
        if (fileName.startsWith(u'.')) {
            // "./x.log" and "../logs/x.log" are relative to the program's folder.
            return QDir::cleanPath(exeFolder + fileName);
        }
        return fileName;
    }
    return exeFolder + fileName;
}

QString dayFileName(const QString& baseName, int day) {
    const qsizetype nameStart = lastSeparator(baseName) + 1;
    const QString dd = QString::number(day).rightJustified(2, u'0');
    // The search starts at the file name, so dots in folder names are passed over: day 7 turns
    // "/a.b/x.tar.log" into "/a.b/x07.tar.log".
    const qsizetype dot = baseName.indexOf(u'.', nameStart);
    if (dot < 0) {
        return baseName + dd;
    }
    return baseName.left(dot) + dd + baseName.mid(dot);
}

} // namespace writelog

WriteLogCore::WriteLogCore(QObject* AOwner, bool quotedHeader, bool purgeAlways)
    : QObject(AOwner), FQuotedHeader(quotedHeader), FPurgeAlways(purgeAlways) {}

QString WriteLogCore::executablePath() const {
    return FExePath.isEmpty() ? systemService().executablePath() : FExePath;
}

void WriteLogCore::purgeOldDayFiles(const QString& baseName) {
    // Day files not written since the same day last month belong to an earlier month.
    const QDateTime limit = toQDateTime(IncMonth(Date() + 1, -1));
    // On 14 March the limit is the start of 15 February: a file "14" last written on 14 February
    // goes, so today's file starts afresh, while "15" from 15 February stays until tomorrow.
    for (int d = 1; d <= 31; ++d) {
        const QString name = writelog::dayFileName(baseName, d);
        const QFileInfo fi(name);
        if (fi.isFile() && fi.lastModified() < limit) {
            QFile::remove(name);
        }
    }
}

bool WriteLogCore::resolveFileName(QString& path) {
    const QString base = writelog::resolveBaseName(FFileName, executablePath());
    if (WK_DeleteFlg && (FMakeHIBETU_Flg || FPurgeAlways)) {
        purgeOldDayFiles(base);
    }
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    const QString file = FMakeHIBETU_Flg ? writelog::dayFileName(base, d) : base;
    const qsizetype sep = lastSeparator(file);
    // Position 0 is the root folder and -1 means no folder at all; neither needs making.
    if (sep > 0) {
        QenCommon().MkDir(file.left(sep));
    }
    if (!QFileInfo::exists(file)) {
        QFile f(file);
        // NewOnly: when another process creates the file at the same moment, only one header.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // If the file exists by now, another process made it between the check and the open;
            // that is no failure, and the lines are appended to it.
            if (!QFileInfo::exists(file)) {
                FErrorMsg = openFailed(file, f.errorString());
                // Empty until a first success; after that PutLog still writes its line, to the
                // last file that worked.
                path = FLastPath;
                return false;
            }
        } else {
            const QString header = FQuotedHeader
                                       ? QStringLiteral("\"日付\",\"時刻\",\"処理\",\"イベント\",\"詳細\"\r\n")
                                       : QStringLiteral("日付,時刻,処理,イベント,詳細\r\n");
            const QByteArray bytes = header.toLocal8Bit();
            // The flush hands the buffered bytes to the system now, so that a write error shows up
            // here and not unseen at close.
            if (f.write(bytes) != bytes.size() || !f.flush()) {
                FErrorMsg = writeFailed(file, f.errorString());
                path = FLastPath;
                return false;
            }
        }
    }
    // Cleared only once a file is ready, so a failed attempt leaves the purge to be done again by
    // the next.
    WK_DeleteFlg = false;
    FLastPath = file;
    path = file;
    return true;
}

bool WriteLogCore::PutLog(const QString& P_EVENT, const QString& P_MSG) {
    FErrorMsg.clear();
    if (!FEnabled) {
        return true;
    }
    // The pause comes before each retry and not after the last attempt: ten attempts make nine
    // pauses, about 90 ms by default, spent on the calling thread.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) {
            if (FWait) {
                FWait();
            } else {
                QThread::msleep(10);
            }
        }
        QString path;
        resolveFileName(path);
        if (path.isEmpty()) {
            // No file at all yet: keep the reason the file could not be made and try again.
            continue;
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            FErrorMsg = openFailed(path, f.errorString());
            continue;
        }
        // Read once, so that the date and the time in the line belong to the same moment even
        // around midnight.
        const TDateTime now = Now();
        const QString line =
            formatted(QStringLiteral("yyyy/mm/dd"), now) + u',' +
            formatted(FOutputMiliSec_Flg ? QStringLiteral("hh:nn:ss.zzz") : QStringLiteral("hh:nn:ss"), now) +
            QStringLiteral(",\"") + FProcName + QStringLiteral("\",\"") + P_EVENT + QStringLiteral("\",\"") + P_MSG +
            QStringLiteral("\"\r\n");
        const QByteArray bytes = line.toLocal8Bit();
        if (f.write(bytes) != bytes.size() || !f.flush()) {
            FErrorMsg = writeFailed(path, f.errorString());
            continue;
        }
        f.close();
        break;
    }
    // The text is cleared only at the start of the call, so a line written at the third attempt
    // still gives false, with the last failure's text.
    return FErrorMsg.isEmpty();
}

namespace DebugWndUnit {

// The extension is kept here, unlike with an empty FileName, and one file per day stays on by
// default: on the 14th "tool.exe" logs to "tool14.exe.log". The static is initialised once even
// when several threads make the first call.
TLOG& GlobalLog() {
    static const std::unique_ptr<TLOG> log = [] {
        auto l = std::make_unique<TLOG>(nullptr);
        l->SetFileName(systemService().executablePath() + QStringLiteral(".log"));
        l->SetOutputMiliSec_Flg(true);
        return l;
    }();
    return *log;
}

} // namespace DebugWndUnit
