#pragma once
// General-purpose routines shared by the whole program: colour arithmetic, trimming that knows
// the ideographic space, comma text, folders, and a few questions to the operating system.
// One instance exists for the process (QenCommon()); it owns the program's log writer LG.
//
// Narrow-string forms (std::string, in the system's code page, UTF-8 here) exist for the routines
// that had them; they are templates so that a string literal always picks the QString form.
#include "platform/Color.h"
#include "platform/DateTime.h"

#include <QString>
#include <QVariant>

#include <concepts>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace LOG {
class TLOG;
}

enum TOSVersion { Win95 = 0, Win98, WinMe, WinNT3, WinNT4, Win2k, WinXP, Win2003, WinVista, Other = 9 };

// Raised by CopyDir and MoveDir, which let file errors through to their caller.
class EQenFileError : public std::runtime_error {
public:
    explicit EQenFileError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

template <class S>
concept NarrowString = std::same_as<S, std::string>;

class TQenCommon {
public:
    TQenCommon();
    ~TQenCommon();
    TQenCommon(const TQenCommon&) = delete;
    TQenCommon& operator=(const TQenCommon&) = delete;

    // The log writer: the program file's path + ".log", time stamps with milliseconds.
    std::unique_ptr<LOG::TLOG> LG;

    // --- Colours ---------------------------------------------------------------------------
    // The colour with the mask's bits inverted: (mask AND NOT colour) + (colour AND NOT mask).
    // With the default mask the three colour bytes are inverted and the top byte is kept.
    TColor GetNotColor(TColor P_COLOR, TColor P_MASK_COLOR = 0xFFFFFF) const;
    // Per colour byte: c1 + round-half-even((c2 - c1) * P_Per), kept to 8 bits; the top byte is
    // 0x02 (palette-relative), whatever the inputs carried.
    TColor GetBlendColor(TColor P_COLOR1, TColor P_COLOR2, double P_Per) const;

    // --- The system ------------------------------------------------------------------------
    // Administrator rights (here: the effective user is root).
    bool RunIsAdmin() const;
    // The login name of the effective user.
    QString GetUserName() const;
    QString GetComputerName() const;
    TOSVersion GetOSVersion() const;
    // "Windows XP" etc.; for systems outside the list the system's own name.
    QString GetOSVersionStr() const;
    // The system's text for the last error, then "(ErrorCode=" + code + ")".
    QString GetLastErrorStr() const;
    // The 8.3 and long forms of a path; unchanged where the system has no short names.
    QString LongToShortFileName(const QString& P_PATH) const;
    QString ShortToLongFileName(const QString& P_PATH) const;
    template <NarrowString S> S LongToShortFileName(const S& P_PATH) const {
        return narrow(LongToShortFileName(wide(P_PATH)));
    }
    // Restores the window if minimised and makes it the active window; true when it is the
    // active window afterwards (waits up to 100 ms for the window manager to confirm).
    bool ForceForegroundWindow(quint64 hwnd) const;
    // Places Text on the clipboard as text (nothing happens for empty text).
    void CopyToClipboard(const QString& Text) const;

    // --- Texts -----------------------------------------------------------------------------
    // Letter case significant; an empty P_SUBSTR always matches.
    bool StartsWith(const QString& P_STR, const QString& P_SUBSTR) const;
    bool EndsWith(const QString& P_STR, const QString& P_SUBSTR) const;
    // Blanks (U+0020), ideographic spaces (U+3000) and CR LF pairs removed from both ends, the
    // start or the end. Tabs, lone CR and lone LF stay.
    QString TrimJ(const QString& P_STR) const;
    QString TrimJ_L(const QString& P_STR) const;
    QString TrimJ_R(const QString& P_STR) const;
    // Comma text <-> lines joined by CR LF (no final CR LF).
    QString CommaText2Text(const QString& P_CommaText) const;
    QString Text2CommaText(const QString& P_Text) const;
    // The value as text in apostrophes, inner apostrophes doubled.
    QString BOXSTR(const QVariant& P_STR) const;
    // "." or a path starting with "./" made absolute against the folder of P_BASE_PATH (the
    // program file when omitted); any other path unchanged.
    QString CHGPATH(const QString& P_PATH, const QString& P_BASE_PATH) const;
    QString CHGPATH(const QString& P_PATH) const;
    // The last P_LEN characters.
    QString Right(const QString& P_STR, int P_LEN) const;
    QString UCASE(const QString& P_STR) const;
    // Removes and returns the first token of P_STR up to a character of P_DELIMITA outside
    // quotes (" or ', doubled inside for itself); the token is trimmed and loses its enclosing
    // quotes; P_STR keeps what follows the delimiter; both become empty when P_STR is blank.
    QString GetToken(QString& P_STR, const QString& P_DELIMITA) const;

    template <NarrowString S> bool StartsWith(const S& P_STR, const S& P_SUBSTR) const {
        return StartsWith(wide(P_STR), wide(P_SUBSTR));
    }
    template <NarrowString S> bool EndsWith(const S& P_STR, const S& P_SUBSTR) const {
        return EndsWith(wide(P_STR), wide(P_SUBSTR));
    }
    // The narrow forms compare single bytes, so they never meet the ideographic space.
    template <NarrowString S> S TrimJ(const S& P_STR) const { return narrowTrimL(narrowTrimR(P_STR)); }
    template <NarrowString S> S TrimJ_L(const S& P_STR) const { return narrowTrimL(P_STR); }
    template <NarrowString S> S TrimJ_R(const S& P_STR) const { return narrowTrimR(P_STR); }
    template <NarrowString S> S CHGPATH(const S& P_PATH, const S& P_BASE_PATH) const {
        return narrow(CHGPATH(wide(P_PATH), wide(P_BASE_PATH)));
    }
    template <NarrowString S> S CHGPATH(const S& P_PATH) const { return narrow(CHGPATH(wide(P_PATH))); }
    template <NarrowString S> S UCASE(const S& P_STR) const { return narrow(UCASE(wide(P_STR))); }
    template <NarrowString S> S GetToken(S& P_STR, const S& P_DELIMITA) const {
        QString s = wide(P_STR);
        const QString token = GetToken(s, wide(P_DELIMITA));
        P_STR = narrow(s);
        return narrow(token);
    }

    // --- Numbers and dates -----------------------------------------------------------------
    // The greater (smaller) of two values; P_B when they are equal.
    template <class A, class B> std::common_type_t<A, B> MAX(const A& P_A, const B& P_B) const {
        return P_A > P_B ? P_A : P_B;
    }
    template <class A, class B> std::common_type_t<A, B> MIN(const A& P_A, const B& P_B) const {
        return P_A < P_B ? P_A : P_B;
    }
    // Half away from zero.
    qint64 Round(double P_NUM) const;
    bool IntToBOOL(int P_NUM) const { return P_NUM != 0; }
    int BoolToINT(bool P_BOOL) const { return P_BOOL ? -1 : 0; }
    // The difference of two date-times in seconds.
    double GetBetweenTime(TDateTime P_StartTime, TDateTime P_EndTime) const;
    // Day P_DAY (0 meaning 31) of P_BASE_DATE's month, or of the next month when P_DAY is smaller
    // than the base date's day; a day the month lacks becomes the first of P_DAY-1 .. P_DAY-3 that
    // exists. A P_DAY outside 0..31 gives the month's last day.
    TDateTime Date2BaseDate(TDateTime P_BASE_DATE, int P_DAY) const;
    // The number (text is converted first; text that is no number counts as 0) formatted with
    // the float pattern P_FORMAT ("#,##0.00", sections "pos;neg;zero", "0.0E+00", quoted text),
    // then right-aligned with at most 15 blanks to the length of P_FORMAT; a longer result keeps
    // its last characters.
    QString Format(const QString& P_FORMAT, const QVariant& P_NUM) const;
    // The date-time (TDateTime number, QDate, QDateTime, or ISO text) formatted with the
    // program's date-time letters; empty text for anything else or a format that fails.
    QString FormatDateTime(const QString& P_FORMAT, const QVariant& P_DATETIME) const;

    // --- Folders and files -----------------------------------------------------------------
    // Creates the folder and every missing parent (new folders get mode 0700: they hold the
    // user's own data). Blanks around the text are ignored; blank text does nothing; failures are
    // silent (the folder is simply missing).
    void MkDir(const QString& P_FOLDER) const;
    // Copies the tree P_FOLDER_FROM into P_FOLDER_TO (created if missing). Files that already
    // exist at the destination are kept, not overwritten; the rest is still copied. Symbolic
    // links to folders are not followed. Raises EQenFileError when the source is missing or
    // anything could not be copied (after copying everything else).
    void CopyDir(const QString& P_FOLDER_FROM, const QString& P_FOLDER_TO) const;
    template <NarrowString S> void CopyDir(const S& P_FOLDER_FROM, const S& P_FOLDER_TO) const {
        CopyDir(wide(P_FOLDER_FROM), wide(P_FOLDER_TO));
    }
    // Moves a folder tree (across file systems by copy and delete). Raises EQenFileError when
    // the source is missing, the destination exists, or the move fails; a failed move leaves
    // the source in place.
    void MoveDir(const QString& P_FOLDER_FROM, const QString& P_FOLDER_TO) const;
    template <NarrowString S> void MoveDir(const S& P_FOLDER_FROM, const S& P_FOLDER_TO) const {
        MoveDir(wide(P_FOLDER_FROM), wide(P_FOLDER_TO));
    }
    // Deletes every file matching P_PATH ("folder/*.ini") in the folder and, recursively, in its
    // subfolders (read-only files included), then removes the subfolders left empty. Symbolic
    // links are removed as files and never followed. Errors are ignored.
    void DeleteAllFile(const QString& P_PATH) const;
    // Removes the folder if it exists and is empty.
    void RmDir(const QString& P_FOLDER) const;

    // --- Log -------------------------------------------------------------------------------
    // One line through LG; the log writer's result.
    bool PutLog(const QString& P_EVENT, const QString& P_MSG) const;

private:
    static QString wide(const std::string& s) { return QString::fromLocal8Bit(s); }
    static std::string narrow(const QString& s) { return s.toLocal8Bit().toStdString(); }
    static std::string narrowTrimL(const std::string& s);
    static std::string narrowTrimR(const std::string& s);
};

// The process's one instance, created on first use.
TQenCommon& QenCommon();

// The version from the numbers of the Windows version API (platform id 1 = 9x, 2 = NT).
TOSVersion osVersionFromNumbers(int platformId, int major, int minor);
// The classic float pattern formatting behind TQenCommon::Format.
QString FormatFloat(const QString& format, double value);
// A run of digits with a comma before every third one from the right: "1234567" -> "1,234,567".
QString groupThousands(const QString& digits);
