#include "storage/MemoStore.h"

#include "platform/CommaText.h"
#include "platform/Exceptions.h"
#include "platform/PrivateProfile.h"
#include "storage/IniVx.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

const QString kMemo = QStringLiteral("メモ");
const QString kMark = QStringLiteral("マーク");
const QString kMarkColor = QStringLiteral("マーク色");
const QString kNoMark = QStringLiteral("？"); // no drawable mark

// A listing younger than this after the folder's last change is re-checked, whatever its time
// stamp says: a file system with coarse time stamps could hide a second change in the same tick.
constexpr qint64 kRacyMs = 2000;
// More memo files than a folder plausibly holds; beyond it the kept contents start afresh.
constexpr qsizetype kMaxCachedFiles = 8192;

bool dateOf(TDateTime value, QDate& date) {
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) {
        return false;
    }
    date = toQDate(value);
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

int keyOf(TMemoKind kind, const QDate& d) {
    return kind == TMemoKind::OneOff ? d.year() * 10000 + d.month() * 100 + d.day() : d.month() * 100 + d.day();
}

// "20260315.ini" -> one-off 20260315, "00315.ini" -> yearly 315; anything else is no memo file.
bool parseMemoFileName(const QString& name, TMemoKind& kind, int& key) {
    if (!name.endsWith(QLatin1String(".ini"))) {
        return false;
    }
    const QStringView stem = QStringView(name).left(name.size() - 4);
    if (stem.size() != 8 && !(stem.size() == 5 && stem.front() == u'0')) {
        return false;
    }
    int v = 0;
    for (QChar c : stem) {
        if (c < u'0' || c > u'9') {
            return false;
        }
        v = v * 10 + (c.unicode() - u'0');
    }
    kind = stem.size() == 8 ? TMemoKind::OneOff : TMemoKind::Yearly;
    key = v;
    return true;
}

bool anyText(const QStringList& lines) {
    for (const QString& l : lines) {
        if (!l.isEmpty()) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void raiseWriteError(const QString& path) {
    throw EIniFileException(QStringLiteral("%1 に書き込めません").arg(path));
}

} // namespace

QString MemoFolderOf(const QString& settingsFileName) {
    return QFileInfo(settingsFileName).absolutePath() + QStringLiteral("/memo/");
}

QString MemoFileName(TMemoKind kind, TDateTime date) {
    QDate d;
    if (!dateOf(date, d)) {
        return QString();
    }
    if (kind == TMemoKind::OneOff) {
        return QString::asprintf("%04d%02d%02d.ini", d.year(), d.month(), d.day());
    }
    return QString::asprintf("0%02d%02d.ini", d.month(), d.day());
}

QString MemoSection(TMemoKind kind) {
    return kind == TMemoKind::OneOff ? QStringLiteral("個別メモ") : QStringLiteral("記念日");
}

TMemoStore::TMemoStore(const QString& memoFolder, TIniVx* ini) : FIni(ini) {
    FClock.start();
    if (!FIni) {
        FOwnIni = std::make_unique<TIniVx>();
        FIni = FOwnIni.get();
    }
    FIni->SetDefaultDir(ddNone);
    FIni->SetFence(fnDoubleQuote);
    SetMemoFolder(memoFolder);
}

TMemoStore::~TMemoStore() = default;

void TMemoStore::SetMemoFolder(const QString& memoFolder) {
    FFolder = memoFolder;
    if (!FFolder.isEmpty() && !FFolder.endsWith(u'/')) {
        FFolder += u'/';
    }
    InvalidateCache();
}

QString TMemoStore::MemoFilePath(TMemoKind kind, TDateTime date) const {
    const QString name = MemoFileName(kind, date);
    return name.isEmpty() ? QString() : FFolder + name;
}

void TMemoStore::InvalidateCache() {
    FListed = false;
    FFiles.clear();
    FOneOff.clear();
    FYearly.clear();
}

void TMemoStore::refreshListing() {
    if (FListed && FSinceCheck.isValid() && FSinceCheck.elapsed() < FRecheckMs) {
        return;
    }
    FSinceCheck.start();
    const QFileInfo info(FFolder);
    const bool exists = info.isDir();
    const QDateTime mtime = exists ? info.lastModified() : QDateTime();
    const QDateTime ctime = exists ? info.metadataChangeTime() : QDateTime();
    if (FListed && !FRacy && exists == FFolderExists && mtime == FFolderMTime && ctime == FFolderCTime) {
        return;
    }
    FOneOff.clear();
    FYearly.clear();
    FFolderExists = exists;
    FFolderMTime = mtime;
    FFolderCTime = ctime;
    FListed = true;
    FRacy = exists && mtime.msecsTo(QDateTime::currentDateTime()) < kRacyMs;
    if (!exists) {
        return;
    }
    const QStringList names = QDir(FFolder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        TMemoKind kind;
        int key;
        if (parseMemoFileName(name, kind, key)) {
            (kind == TMemoKind::OneOff ? FOneOff : FYearly).insert(key);
        }
    }
}

bool TMemoStore::hasFile(TMemoKind kind, TDateTime date) {
    QDate d;
    if (FFolder.isEmpty() || !dateOf(date, d)) {
        return false;
    }
    refreshListing();
    return (kind == TMemoKind::OneOff ? FOneOff : FYearly).contains(keyOf(kind, d));
}

void TMemoStore::noteFile(TMemoKind kind, TDateTime date, bool present) {
    QDate d;
    if (!FListed || !dateOf(date, d)) {
        return;
    }
    QSet<int>& set = kind == TMemoKind::OneOff ? FOneOff : FYearly;
    if (present) {
        set.insert(keyOf(kind, d));
    } else {
        set.remove(keyOf(kind, d));
    }
}

void TMemoStore::pointAt(const QString& path) {
    FIni->SetFileName(path);
}

// The memo lines of the file the component points at. Only the lines really stored count: a
// damaged count (a million, negative) or a missing line key adds no invented empty lines.
QStringList TMemoStore::readLines(const QString& section) {
    const int count = FIni->ReadInt(section, kMemo + QStringLiteral(".Count"), 0);
    if (count <= 0) {
        return {};
    }
    QStringList keys;
    FIni->ReadSection(section, keys);
    const QString prefix = kMemo + u'.';
    QList<int> indexes;
    for (const QString& key : std::as_const(keys)) {
        if (!key.startsWith(prefix, Qt::CaseInsensitive)) {
            continue;
        }
        const QStringView digits = QStringView(key).mid(prefix.size());
        bool ok = false;
        const int i = digits.toInt(&ok);
        // The writer names lines in plain decimal; "メモ.01" is some other key.
        if (ok && i >= 0 && i < count && digits == QString::number(i)) {
            indexes.append(i);
        }
    }
    std::sort(indexes.begin(), indexes.end());
    QStringList lines;
    lines.reserve(indexes.size());
    for (int i : std::as_const(indexes)) {
        lines.append(FIni->ReadStr(section, prefix + QString::number(i), QString()));
    }
    return lines;
}

QString TMemoStore::readMark(const QString& section, const QString& def) {
    return FIni->ReadStr(section, kMark, def);
}

TColor TMemoStore::readMarkColor(const QString& section, TColor def) {
    try {
        return FIni->ReadColor(section, kMarkColor, def);
    } catch (const EConvertError&) {
        // A damaged colour in a memo file must not stop a month from being drawn.
        return def;
    }
}

std::optional<TMemoStore::CachedFile> TMemoStore::memoFile(TMemoKind kind, TDateTime date) {
    if (!hasFile(kind, date)) {
        return std::nullopt;
    }
    const QString path = MemoFilePath(kind, date);
    auto it = FFiles.find(path);
    if (it != FFiles.end() && !it->racy && FClock.elapsed() - it->checkedAt < FRecheckMs) {
        return *it;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        // Gone since the folder was listed.
        FFiles.remove(path);
        return std::nullopt;
    }
    const QDateTime mtime = info.lastModified();
    const QDateTime ctime = info.metadataChangeTime();
    if (it != FFiles.end() && !it->racy && it->size == info.size() && it->mtime == mtime && it->ctime == ctime) {
        it->checkedAt = FClock.elapsed();
        return *it;
    }
    CachedFile f;
    f.size = info.size();
    f.mtime = mtime;
    f.ctime = ctime;
    f.racy = mtime.msecsTo(QDateTime::currentDateTime()) < kRacyMs;
    f.checkedAt = FClock.elapsed();
    const QString section = MemoSection(kind);
    pointAt(path);
    f.lines = readLines(section);
    f.mark = readMark(section, kNoMark);
    f.color = readMarkColor(section, clNone);
    if (FFiles.size() >= kMaxCachedFiles) {
        FFiles.clear();
    }
    FFiles.insert(path, f);
    return f;
}

std::optional<TCALDayInfos> TMemoStore::ReadDayMemo(TDateTime date) {
    const std::optional<CachedFile> yearly = memoFile(TMemoKind::Yearly, date);
    const std::optional<CachedFile> oneOff = memoFile(TMemoKind::OneOff, date);
    if (!yearly && !oneOff) {
        return std::nullopt;
    }
    TCALDayInfos rec;
    if (yearly) {
        rec.Mark2 = yearly->mark;
        rec.MarkColor2 = yearly->color;
    }
    if (oneOff) {
        rec.Mark = oneOff->mark;
        rec.MarkColor = oneOff->color;
        rec.Memo = CommaTextEncode(yearly ? oneOff->lines + yearly->lines : oneOff->lines);
        return rec;
    }
    if (!anyText(yearly->lines)) {
        return std::nullopt;
    }
    rec.Memo = CommaTextEncode(yearly->lines);
    return rec;
}

QStringList TMemoStore::ReadDayMemoLines(TDateTime date) {
    QStringList lines;
    if (const auto yearly = memoFile(TMemoKind::Yearly, date)) {
        lines = yearly->lines;
    }
    if (const auto oneOff = memoFile(TMemoKind::OneOff, date)) {
        lines += oneOff->lines;
    }
    return lines;
}

TMemoEntry TMemoStore::ReadMemoEntry(TMemoKind kind, TDateTime date, const QString& defaultMark, TColor defaultColor) {
    TMemoEntry e{{}, defaultMark, defaultColor};
    const QString path = MemoFilePath(kind, date);
    // The dialog asks for one file: look at the disk itself rather than the listing.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return e;
    }
    const QString section = MemoSection(kind);
    pointAt(path);
    e.Lines = readLines(section);
    e.Mark = readMark(section, defaultMark);
    e.MarkColor = readMarkColor(section, defaultColor);
    return e;
}

void TMemoStore::WriteMemoEntry(TMemoKind kind, TDateTime date, const QStringList& lines, const QString& mark,
                                TColor color) {
    const QString path = MemoFilePath(kind, date);
    if (path.isEmpty()) {
        raiseWriteError(FFolder + QStringLiteral("(no date)"));
    }
    pointAt(path);
    if (!anyText(lines)) {
        // No text left: the memo goes, with every key its file held.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            if (!QFile::remove(path)) {
                raiseWriteError(path);
            }
        }
        PrivateProfile::flush(path);
        FFiles.remove(path);
        noteFile(kind, date, false);
        return;
    }

    // Failures to create the folder show up as the write failure below.
    QDir().mkpath(FFolder);

    // Prepare the whole new file beside the old one, then rename it over: a refused write in the
    // middle (after the count, before the last line) must not leave a half-updated memo.
    QTemporaryDir scratch(FFolder + QStringLiteral(".memo-write-XXXXXX"));
    if (!scratch.isValid()) {
        raiseWriteError(path);
    }
    const QString staged = scratch.filePath(MemoFileName(kind, date));
    const QFileInfo old(path);
    // The mode bits decide (as for the INI layer), whoever we run as.
    const QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (old.exists()) {
        // A read-only memo file stays as it is, as the INI layer treats any read-only file.
        if (!(old.permissions() & anyWrite) || !old.isWritable() || !QFile::copy(path, staged)) {
            raiseWriteError(path);
        }
        QFile::setPermissions(staged, old.permissions());
    }
    const QString section = MemoSection(kind);
    try {
        FIni->SetFileName(staged);
        FIni->WriteList(section, kMemo, lines);
        FIni->WriteStr(section, kMark, mark);
        FIni->WriteColor(section, kMarkColor, color);
    } catch (const EIniFileException&) {
        PrivateProfile::flush(staged);
        pointAt(path);
        raiseWriteError(path);
    }
    PrivateProfile::flush(staged);
    pointAt(path);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(staged.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), ec);
    if (ec) {
        raiseWriteError(path);
    }
    PrivateProfile::flush(path);
    FFiles.remove(path);
    noteFile(kind, date, true);
}
