#pragma once
// The memo files: one small INI file per date that has a memo, in the "memo" folder beside the
// settings file. A one-off memo belongs to one date ("yyyymmdd.ini", section "個別メモ"); a yearly
// memo (anniversary) to a month and day of every year ("0mmdd.ini", section "記念日"). Each file
// holds the memo lines (list "メモ"), a mark ("マーク") and the mark's colour ("マーク色"), written
// through TIniVx with the double-quote fence.
//
// Writing a memo file is atomic: the new file is prepared beside the old one and renamed over it,
// so a refused write leaves the previous file as it was and raises EIniFileException
// "<path> に書き込めません".
//
// Looking up a day that has no memo costs no file-system call: the names in the memo folder are
// listed once and the listing is re-checked against the folder's modification time at most once
// per FolderRecheckInterval (and updated at once by this store's own writes). The contents of a
// memo file are kept as well and checked against the file's size and time stamps at most once
// per interval. A month frame asks for every one of its days on each rebuild.
#include "platform/Color.h"
#include "platform/DateTime.h"
#include "storage/DayMemo.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TIniVx;

enum class TMemoKind { OneOff, Yearly };

struct TMemoEntry {
    QStringList Lines;
    QString Mark;
    TColor MarkColor = clNone;
};

// "<folder of the settings file>/memo/".
QString MemoFolderOf(const QString& settingsFileName);
// "20260315.ini" (one-off) or "00315.ini" (yearly); empty for a value that is no date of the
// years 1..9999, which therefore never has a memo file.
QString MemoFileName(TMemoKind kind, TDateTime date);
// "個別メモ" or "記念日".
QString MemoSection(TMemoKind kind);

class TMemoStore : public TDayMemoSource {
public:
    // ini: the INI component to read and write through, re-pointed at one memo file after
    // another (not owned; its fence is set to fnDoubleQuote). Without one the store makes its own.
    explicit TMemoStore(const QString& memoFolder, TIniVx* ini = nullptr);
    ~TMemoStore() override;

    QString MemoFolder() const { return FFolder; }
    void SetMemoFolder(const QString& memoFolder);
    // Full path of the memo file of that kind and date (empty when the date has none).
    QString MemoFilePath(TMemoKind kind, TDateTime date) const;

    // The day's record for the month frames: one-off lines first, then yearly lines, as comma
    // text, with both marks; none when neither file exists (or only a yearly file without text).
    std::optional<TCALDayInfos> ReadDayMemo(TDateTime date) override;
    // The day's lines, yearly lines first, then one-off lines (the start-up pop-up's order).
    QStringList ReadDayMemoLines(TDateTime date);
    // One file for the memo dialog: its lines, mark and colour; a missing file (or key) gives an
    // empty list and the defaults.
    TMemoEntry ReadMemoEntry(TMemoKind kind, TDateTime date, const QString& defaultMark, TColor defaultColor);
    // Writes one file, or deletes it when no line has any text. Keys of an existing file that are
    // not written here stay. Raises EIniFileException when the file cannot be written or removed.
    void WriteMemoEntry(TMemoKind kind, TDateTime date, const QStringList& lines, const QString& mark, TColor color);

    // How long a listing of the memo folder, or a file's kept contents, is trusted before the
    // time stamps are checked again (milliseconds; 0 = on every look-up). Changes made through
    // this store show at once; this bounds how late changes by other programs show.
    int FolderRecheckInterval() const { return FRecheckMs; }
    void SetFolderRecheckInterval(int ms) { FRecheckMs = ms; }
    // Forget the listing (the next look-up lists the folder again).
    void InvalidateCache();

private:
    // One memo file as the frames use it, kept while the file's size and time stamps stay.
    struct CachedFile {
        qint64 size = -1;
        QDateTime mtime;
        QDateTime ctime;
        bool racy = false;
        qint64 checkedAt = 0; // FClock time of the last stat
        QStringList lines;
        QString mark;
        TColor color = clNone;
    };
    // The file's contents (a copy: the kept contents may move on the next look-up); none when
    // the day has no such file.
    std::optional<CachedFile> memoFile(TMemoKind kind, TDateTime date);
    bool hasFile(TMemoKind kind, TDateTime date);
    void refreshListing();
    void noteFile(TMemoKind kind, TDateTime date, bool present);
    QStringList readLines(const QString& section);
    QString readMark(const QString& section, const QString& def);
    TColor readMarkColor(const QString& section, TColor def);
    void pointAt(const QString& path);

    QString FFolder;
    TIniVx* FIni = nullptr;
    std::unique_ptr<TIniVx> FOwnIni;

    // Listing of the memo folder: one-off files as yyyymmdd, yearly files as mmdd.
    QSet<int> FOneOff;
    QSet<int> FYearly;
    bool FListed = false;
    bool FFolderExists = false;
    QDateTime FFolderMTime;
    QDateTime FFolderCTime;
    bool FRacy = false; // listed so soon after a change that the time stamp cannot be trusted
    QElapsedTimer FSinceCheck;
    int FRecheckMs = 1000;
    QHash<QString, CachedFile> FFiles; // by path
    QElapsedTimer FClock;
};
