/*
 * Helpers the rest of the program reaches through one shared TQenCommon object: number and date
 * patterns, trimming and token splitting, colours, folder trees, window activation, system facts
 * and a log. A number pattern travels from FormatFloat through splitSections and parseSection to
 * applySection, which takes its rounded digits from fixedDigits and fills the pattern with them.
 * Folder work rests on the recursive copyTree and deleteMatching, with makePrivatePath creating
 * targets. CopyDir and MoveDir report failure by throwing EQenFileError, while MkDir, RmDir and
 * DeleteAllFile stay silent.
 */
#include "widgets/QenCommon.h"

#include "platform/CommaText.h"
#include "platform/FormatDateTime.h"
#include "platform/os/SystemService.h"
#include "platform/os/WindowService.h"
#include "widgets/WriteLog.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QThread>
#include <QWindow>

#include <cmath>

namespace {

constexpr char16_t kIdeographicSpace = 0x3000;

// Backslashes separate folders only where the platform says so.
const bool kWindowsPaths = QDir::separator() == u'\\';

bool isSeparator(QChar c) {
    return c == u'/' || (kWindowsPaths && c == u'\\');
}

QChar nativeSeparator() {
    return kWindowsPaths ? QChar(u'\\') : QChar(u'/');
}

// Blanks in the classic sense: every character up to and including the space.
QString trimControlAndBlanks(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= u' ') {
        ++b;
    }
    while (e > b && s[e - 1].unicode() <= u' ') {
        --e;
    }
    return s.mid(b, e - b);
}

// The folder part of a path including its final separator ("" when there is none).
QString folderPart(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i])) {
            return path.left(i + 1);
        }
    }
    return QString();
}

const QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A folder that is already there counts as success; mkdir alone would report failure for it.
bool makeOneFolder(const QString& path) {
    return QFileInfo(path).isDir() || QDir().mkdir(path, kPrivateFolder);
}

// Creates folder and every missing parent; new folders are private to the user. True when the
// folder exists afterwards.
bool makePrivatePath(const QString& folder) {
    if (folder.isEmpty()) {
        return false;
    }
    // Skip the root: a "//server/" (or "\\server\") prefix, a leading separator, or a drive.
    qsizetype start = 0;
    // The two-separator test must come before the one-separator test, and "C:\" before "C:", or
    // the shorter prefix would match first and the loop below would start inside the root.
    if (folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1])) {
        start = 2;
    } else if (isSeparator(folder[0])) {
        start = 1;
    } else if (kWindowsPaths && folder.size() >= 3 && folder[1] == u':' && isSeparator(folder[2])) {
        start = 3;
    } else if (kWindowsPaths && folder.size() >= 2 && folder[1] == u':') {
        start = 2;
    }
    // Makes the parents from the top down, cutting the path before a separator. For "/a//b" it
    // makes "/a" and skips the second slash, since the character before it is a separator too.
    // Failures here are ignored on purpose of the last call: its result alone tells whether the
    // folder exists.
    for (qsizetype i = start; i < folder.size(); ++i) {
        if (isSeparator(folder[i]) && i > 0 && !isSeparator(folder[i - 1])) {
            makeOneFolder(folder.left(i));
        }
    }
    return makeOneFolder(folder);
}

// Recursive worker for CopyDir and MoveDir. It carries on after a failure so that as much as
// possible is copied, and firstError, shared by the whole recursion, keeps the earliest message.
// An empty firstError at the end means no step failed; skipped links and already existing files do
// not count as failures.
void copyTree(const QString& from, const QString& to, QString& firstError) {
    auto fail = [&](const QString& what) {
        if (firstError.isEmpty()) {
            firstError = what;
        }
    };
    // Without the target folder nothing below it can be copied, so this branch of the tree ends
    // here while the caller goes on with its next entry.
    if (!makePrivatePath(to)) {
        fail(QStringLiteral("フォルダ %1 を作成できません").arg(QDir::toNativeSeparators(to)));
        return;
    }
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : entries) {
        // The order of the tests below matters: real folders are entered first, links to folders
        // dropped next. The target is tested for being a link as well, because exists() follows
        // links and answers false for one whose destination is gone.
        const QString target = to + u'/' + fi.fileName();
        if (fi.isDir() && !fi.isSymLink()) {
            copyTree(fi.filePath(), target, firstError);
        } else if (fi.isDir()) {
            continue; // a link to a folder: following it could copy the whole disk, or loop
        } else if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            continue; // existing files are never overwritten
        } else if (!QFile::copy(fi.filePath(), target)) {
            fail(QStringLiteral("%1 を %2 にコピーできません")
                     .arg(QDir::toNativeSeparators(fi.filePath()), QDir::toNativeSeparators(target)));
        }
    }
}

// Works in three passes: matching files, matching links to folders, then real subfolders whatever
// their names. The folder passed in is itself never removed, only what lies below it.
void deleteMatching(const QString& folder, const QString& pattern) {
    QDir dir(folder);
    if (!dir.exists()) {
        return;
    }
    const QFileInfoList files =
        dir.entryInfoList(QStringList{pattern}, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : files) {
        // A read-only file may refuse deletion, so it is made writable first. Links are left out
        // because setting permissions acts on the file they point to, which may lie outside this
        // tree.
        if (!fi.isSymLink()) {
            QFile::setPermissions(fi.filePath(), fi.permissions() | QFile::WriteOwner);
        }
        QFile::remove(fi.filePath());
    }
    // Links to folders match as files above only when they name a file; never descend into them.
    const QFileInfoList links =
        dir.entryInfoList(QStringList{pattern}, QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : links) {
        if (fi.isSymLink()) {
            QFile::remove(fi.filePath());
        }
    }
    const QFileInfoList subdirs =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // The same pattern applies at every depth. rmdir succeeds only on an empty folder, so one that
    // still holds files that did not match stays, while one that was empty from the start goes as
    // well.
    for (const QFileInfo& fi : subdirs) {
        deleteMatching(fi.filePath(), pattern);
        QDir().rmdir(fi.filePath());
    }
}

// ---- Float patterns ----------------------------------------------------------------------

struct FloatToken {
    // Zero and Hash both mark a digit position and are printed alike; their difference lives in
    // the minInt and fracMin counts of the section.
    enum Kind { Zero, Hash, Point, Literal, Exponent } kind;
    QString text;      // literal text, or the exponent letter
    bool plus = false; // exponent always signed
    int expDigits = 0; // minimum exponent digits
};

// One parsed pattern section. The counts cover both '0' and '#': "#,##0.0#" gives intPlaceholders
// 4, minInt 1, fracMax 2 and fracMin 1, with thousands set and no token for the comma.
struct FloatSection {
    std::vector<FloatToken> tokens;
    bool thousands = false;
    bool scientific = false;
    int intPlaceholders = 0;
    int minInt = 0;
    int fracMax = 0;
    int fracMin = 0;
};

// Cuts the pattern at semicolons outside quotes. The quote characters stay in the pieces because
// parseSection needs them to recognise literal text. The result has at least one element, even for
// an empty pattern, so callers may read index 0.
QStringList splitSections(const QString& format) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            cur += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Turns one section into tokens and counts. Characters with no meaning of their own become
// literals, and so do a second point and an E that no sign follows. A comma anywhere switches
// grouping on.
FloatSection parseSection(const QString& s) {
    FloatSection sec;
    bool afterPoint = false;
    int firstZero = -1; // index (among integer placeholders) of the first '0'
    int lastFracZero = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'') {
            // A quote that is never closed takes the rest of the section as literal text.
            const qsizetype close = s.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? s.size() : close;
            sec.tokens.push_back({FloatToken::Literal, s.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == u'0' || c == u'#') {
            sec.tokens.push_back({c == u'0' ? FloatToken::Zero : FloatToken::Hash, {}});
            if (afterPoint) {
                ++sec.fracMax;
                if (c == u'0') {
                    lastFracZero = sec.fracMax;
                }
            } else {
                if (c == u'0' && firstZero < 0) {
                    firstZero = sec.intPlaceholders;
                }
                ++sec.intPlaceholders;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            sec.tokens.push_back({FloatToken::Point, {}});
        } else if (c == u',') {
            sec.thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-') &&
                   !sec.scientific) {
            FloatToken t{FloatToken::Exponent, QString(c)};
            t.plus = s[i + 1] == u'+';
            // Steps over the letter and its sign, then counts the digit positions: "E+00" gives
            // plus and expDigits 2. The loop stops one character too far, hence the step back
            // before the for loop advances again.
            i += 2;
            while (i < s.size() && (s[i] == u'0' || s[i] == u'#')) {
                ++t.expDigits;
                ++i;
            }
            --i;
            t.expDigits = std::max(1, t.expDigits);
            sec.scientific = true;
            sec.tokens.push_back(t);
        } else {
            sec.tokens.push_back({FloatToken::Literal, QString(c)});
        }
    }
    // Zeros are forced from the leftmost '0' up to the point, even across a later '#': "#0#" has
    // firstZero 1 and three placeholders, so at least two digits appear.
    sec.minInt = firstZero < 0 ? 0 : sec.intPlaceholders - firstZero;
    sec.fracMin = lastFracZero;
    return sec;
}

// v >= 0 rounded half away from zero at `frac` decimals, on its shortest decimal form (so 2.675
// rounds like the number the user sees, not like its binary neighbour).
void fixedDigits(double v, int frac, QString& intPart, QString& fracPart) {
    // The value is held as 0.digits times ten to the power pointPos: 2.675 becomes "2675" with
    // pointPos 1, and 0.05 becomes "5" with pointPos -1, which the next step turns into "05" with
    // pointPos 0.
    QString digits = QStringLiteral("0");
    int pointPos = 1;
    if (v != 0.0) {
        const QString e = QString::number(v, 'e', QLocale::FloatingPointShortest);
        const qsizetype ePos = e.indexOf(u'e');
        digits = e.left(ePos).remove(u'.');
        pointPos = e.mid(ePos + 1).toInt() + 1;
    }
    if (pointPos <= 0) {
        digits = QString(-pointPos, u'0') + digits;
        pointPos = 0;
    }
    // Pads so that the digit after the last kept one exists; the rounding test reads it by index.
    if (digits.size() < pointPos + frac + 1) {
        digits += QString(pointPos + frac + 1 - digits.size(), u'0');
    }
    QString keep = digits.left(pointPos + frac);
    // Adds one to the last kept digit and carries through nines. 9.99 at one decimal keeps "99",
    // which turns to "00", gets a leading 1 and moves the point: "10" and "0". With nothing kept,
    // as for 0.5 at no decimals, the same path yields "1".
    if (digits[pointPos + frac] >= u'5') {
        qsizetype i = keep.size() - 1;
        for (; i >= 0; --i) {
            if (keep[i] == u'9') {
                keep[i] = u'0';
            } else {
                keep[i] = QChar(keep[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            keep.prepend(u'1');
            ++pointPos;
        }
    }
    // Leading zeros go, so a value below one has an empty integer part. applySection puts back as
    // many as minInt asks for: 0.5 prints as ".5" under "#.##" and as "0.5" under "0.##".
    intPart = keep.left(pointPos);
    while (!intPart.isEmpty() && intPart[0] == u'0') {
        intPart.remove(0, 1);
    }
    fracPart = keep.mid(pointPos);
}

// Expects v to be zero or positive, since fixedDigits and log10 work on the magnitude; the sign
// comes in through withMinus.
QString applySection(const FloatSection& sec, double v, bool withMinus) {
    int exponent = 0;
    double mantissa = v;
    if (sec.scientific && v != 0.0) {
        // The exponent is chosen so that the mantissa fills the integer placeholders. 12345 under
        // "0.00E+00" gets exponent 4 and mantissa 1.2345, printed as "1.23E+04"; with two integer
        // placeholders it would be exponent 3 and 12.345.
        const int intDigits = std::max(1, sec.intPlaceholders);
        exponent = int(std::floor(std::log10(v))) - (intDigits - 1);
        mantissa = v / std::pow(10.0, exponent);
    }
    QString intPart, fracPart;
    fixedDigits(mantissa, sec.fracMax, intPart, fracPart);
    if (sec.scientific && intPart.size() > std::max(1, sec.intPlaceholders)) {
        // Rounding carried into a new digit (9.99 -> 10.0): shift one place.
        ++exponent;
        fixedDigits(v / std::pow(10.0, exponent), sec.fracMax, intPart, fracPart);
    }
    // Digits that only a '#' asked for disappear when they are trailing zeros: 1.5 under "0.0#" is
    // first "50" after the point, then "5".
    while (fracPart.size() > sec.fracMin && fracPart.endsWith(u'0')) {
        fracPart.chop(1);
    }
    if (intPart.size() < sec.minInt) {
        intPart = QString(sec.minInt - intPart.size(), u'0') + intPart;
    }
    // A number whose printed digits are all zero gets no minus sign, so -0.001 under "0.00" shows
    // "0.00".
    const bool zero = intPart.count(u'0') == intPart.size() && fracPart.count(u'0') == fracPart.size() &&
                      (!sec.scientific || v == 0.0);
    QString out;
    if (withMinus && !zero) {
        out += u'-';
    }
    // Literals keep their place among the digits: 5551234 under "000-0000" gives "555-1234". With
    // one digit more, 15551234, the first placeholder prints "15" and the result is "1555-1234".
    // When there are fewer digits than placeholders, idx is negative and the spare ones print
    // nothing.
    int intSeen = 0;
    int fracSeen = 0;
    bool pointSeen = false;
    for (const FloatToken& t : sec.tokens) {
        switch (t.kind) {
        case FloatToken::Zero:
        case FloatToken::Hash:
            if (!pointSeen) {
                // With grouping, the first integer placeholder prints the whole number and the
                // others print nothing, because commas no longer let digits and placeholders pair
                // up.
                if (sec.thousands) {
                    if (intSeen == 0) {
                        out += groupThousands(intPart);
                    }
                } else {
                    // Digits are dealt right to left; the first placeholder takes the excess.
                    const int fromRight = sec.intPlaceholders - intSeen; // 1 = last placeholder
                    const qsizetype idx = intPart.size() - fromRight;
                    if (intSeen == 0) {
                        out += intPart.left(std::max<qsizetype>(0, idx + 1));
                    } else if (idx >= 0) {
                        out += intPart[idx];
                    }
                }
                ++intSeen;
            } else {
                if (fracSeen < fracPart.size()) {
                    out += fracPart[fracSeen];
                }
                ++fracSeen;
            }
            break;
        case FloatToken::Point:
            pointSeen = true;
            // The point vanishes together with the last decimal: 5 under "0.##" is "5", not "5.".
            if (!fracPart.isEmpty()) {
                out += u'.';
            }
            break;
        case FloatToken::Literal:
            out += t.text;
            break;
        case FloatToken::Exponent: {
            out += t.text;
            if (exponent < 0) {
                out += u'-';
            } else if (t.plus) {
                out += u'+';
            }
            // Pads to the minimum width on the left; a longer exponent is printed in full.
            out += QString::number(std::abs(exponent)).rightJustified(t.expDigits, u'0');
            break;
        }
        }
    }
    return out;
}

} // namespace

// Puts a comma wherever the number of digits still to come is a multiple of three: "1234567"
// becomes "1,234,567". The argument must be bare digits, since a sign would be counted as one.
QString groupThousands(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) {
            out += u',';
        }
        out += digits[i];
    }
    return out;
}

EQenFileError::EQenFileError(const QString& message) : std::runtime_error(message.toStdString()) {}

// Up to three sections separated by semicolons serve positive, negative and zero values. A missing
// or empty second or third section falls back to the first. The negative section receives the
// magnitude without a minus, so it has to show the sign itself: -5 under "0;(0)" gives "(5)". An
// empty pattern means general notation with 15 significant digits.
QString FormatFloat(const QString& format, double value) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? QStringLiteral("NAN") : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    }
    if (format.isEmpty()) {
        return QString::number(value, 'g', 15).toUpper();
    }
    const QStringList sections = splitSections(format);
    const FloatSection first = parseSection(sections[0]);
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        return applySection(parseSection(sections[1]), -value, false);
    }
    if (value == 0.0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        return applySection(parseSection(sections[2]), 0.0, false);
    }
    return applySection(first, std::fabs(value), value < 0);
}

// Platform 1 is told apart by the minor number alone, platform 2 by major and then minor.
// Combinations not listed, such as 6.1, give Other, for which GetOSVersionStr uses the name
// supplied by the system service.
TOSVersion osVersionFromNumbers(int platformId, int major, int minor) {
    if (platformId == 1) {
        switch (minor) {
        case 0:
            return Win95;
        case 10:
            return Win98;
        case 90:
            return WinMe;
        default:
            return Other;
        }
    }
    if (platformId == 2) {
        if (major == 3) {
            return WinNT3;
        }
        if (major == 4) {
            return WinNT4;
        }
        if (major == 5) {
            return minor == 0 ? Win2k : minor == 1 ? WinXP : minor == 2 ? Win2003 : Other;
        }
        if (major == 6 && minor == 0) {
            return WinVista;
        }
    }
    return Other;
}

// ".log" is appended to the full executable path, extension included, so the log lies beside the
// program.
TQenCommon::TQenCommon() : LG(std::make_unique<LOG::TLOG>(nullptr)) {
    LG->SetFileName(systemService().executablePath() + QStringLiteral(".log"));
    LG->SetOutputMiliSec_Flg(true);
}

TQenCommon::~TQenCommon() = default;

// The object is created on the first call and shared from then on; the language makes that first
// creation happen once even when several threads call together.
TQenCommon& QenCommon() {
    static TQenCommon instance;
    return instance;
}

// The two halves have no bit in common, so the sum equals an exclusive or: 0x00FF00 with mask
// 0xFFFFFF gives 0xFF00FF. Applying the same mask again restores the first colour.
TColor TQenCommon::GetNotColor(TColor P_COLOR, TColor P_MASK_COLOR) const {
    return (P_MASK_COLOR & ~P_COLOR) + (P_COLOR & ~P_MASK_COLOR);
}

// Blends the three low bytes separately; P_Per 0 gives the first colour and 1 the second. The top
// byte of the result is fixed and not taken from either input. A channel going from 0 to 255 at
// 0.5 steps by 127.5, which rounds to 128. Keep P_Per within 0 and 1, because a channel outside
// its byte is masked, not clamped.
TColor TQenCommon::GetBlendColor(TColor P_COLOR1, TColor P_COLOR2, double P_Per) const {
    TColor out = 0x02000000;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = int((P_COLOR1 >> shift) & 0xFF);
        const int b = int((P_COLOR2 >> shift) & 0xFF);
        const double step = std::nearbyint((b - a) * P_Per); // ties to even in the default mode
        const int v = (a + int(step)) & 0xFF;
        out |= TColor(v) << shift;
    }
    return out;
}

bool TQenCommon::RunIsAdmin() const {
    return systemService().isAdministrator();
}

QString TQenCommon::GetUserName() const {
    return systemService().userName().left(255);
}

QString TQenCommon::GetComputerName() const {
    return systemService().computerName();
}

TOSVersion TQenCommon::GetOSVersion() const {
    const SystemVersion v = systemService().version();
    return osVersionFromNumbers(v.platformId, v.major, v.minor);
}

QString TQenCommon::GetOSVersionStr() const {
    switch (GetOSVersion()) {
    case Win95:
        return QStringLiteral("Windows 95");
    case Win98:
        return QStringLiteral("Windows 98");
    case WinMe:
        return QStringLiteral("Windows Me");
    case WinNT3:
        return QStringLiteral("Windows NT 3.51");
    case WinNT4:
        return QStringLiteral("Windows NT 4.0");
    case Win2k:
        return QStringLiteral("Windows 2000");
    case WinXP:
        return QStringLiteral("Windows XP");
    case Win2003:
        return QStringLiteral("Windows Server 2003");
    case WinVista:
        return QStringLiteral("Windows Vista");
    case Other:
        break;
    }
    return systemService().version().name;
}

// The code is read once into a local so that the text and the number shown describe the same
// error. Call this straight after the failing operation, before another system call can replace
// the code.
QString TQenCommon::GetLastErrorStr() const {
    SystemService& sys = systemService();
    const int code = sys.lastErrorCode();
    return sys.errorText(code) + QStringLiteral("(ErrorCode=") + QString::number(code) + u')';
}

QString TQenCommon::LongToShortFileName(const QString& P_PATH) const {
    return systemService().shortPathName(P_PATH);
}

QString TQenCommon::ShortToLongFileName(const QString& P_PATH) const {
    return systemService().longPathName(P_PATH);
}

// Returns true only when the window is seen to be active. It may block the calling thread for
// about 100 ms while polling, and false after that wait does not rule out that the window manager
// acts later.
bool TQenCommon::ForceForegroundWindow(quint64 hwnd) const {
    if (hwnd == 0) {
        return false;
    }
    // Our own windows are restored through Qt so that its idea of the state stays right; the
    // window manager restores other programs' windows when it activates them.
    for (QWindow* w : QGuiApplication::allWindows()) {
        if (quint64(w->winId()) == hwnd && (w->windowStates() & Qt::WindowMinimized)) {
            w->showNormal();
        }
    }
    WindowService& ws = windowService();
    if (ws.activeWindow() == hwnd) {
        return true;
    }
    if (!ws.activateWindow(hwnd)) {
        return false;
    }
    // A window manager acts on the request asynchronously.
    const QDeadlineTimer deadline(100);
    for (;;) {
        if (ws.activeWindow() == hwnd) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(5);
    }
}

// Empty text leaves the present clipboard content alone. The clipboard needs a running
// QGuiApplication, so in a console program the call does nothing.
void TQenCommon::CopyToClipboard(const QString& Text) const {
    if (Text.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return;
    }
    // Qt offers the text both as Unicode and in the locale's encoding.
    QGuiApplication::clipboard()->setText(Text);
}

bool TQenCommon::StartsWith(const QString& P_STR, const QString& P_SUBSTR) const {
    return P_STR.startsWith(P_SUBSTR, Qt::CaseSensitive);
}

bool TQenCommon::EndsWith(const QString& P_STR, const QString& P_SUBSTR) const {
    return P_STR.endsWith(P_SUBSTR, Qt::CaseSensitive);
}

// Strips ordinary and ideographic spaces and whole CR LF pairs. A tab or a lone CR or LF stops it,
// unlike trimControlAndBlanks, which removes control characters too.
QString TQenCommon::TrimJ_L(const QString& P_STR) const {
    qsizetype i = 0;
    const qsizetype n = P_STR.size();
    while (i < n) {
        const char16_t c = P_STR[i].unicode();
        if (c == u' ' || c == kIdeographicSpace) {
            ++i;
        } else if (c == u'\r' && i + 1 < n && P_STR[i + 1] == u'\n') {
            i += 2;
        } else {
            break;
        }
    }
    return P_STR.mid(i);
}

QString TQenCommon::TrimJ_R(const QString& P_STR) const {
    qsizetype n = P_STR.size();
    while (n > 0) {
        if (n >= 2 && P_STR[n - 2] == u'\r' && P_STR[n - 1] == u'\n') {
            n -= 2;
        } else if (P_STR[n - 1] == u' ' || P_STR[n - 1].unicode() == kIdeographicSpace) {
            --n;
        } else {
            break;
        }
    }
    return P_STR.left(n);
}

QString TQenCommon::TrimJ(const QString& P_STR) const {
    return TrimJ_L(TrimJ_R(P_STR));
}

// Byte-string counterpart of TrimJ_L; it knows the ASCII space and CR LF but not the ideographic
// space, which takes several bytes in a narrow string.
std::string TQenCommon::narrowTrimL(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
        } else if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            i += 2;
        } else {
            break;
        }
    }
    return s.substr(i);
}

std::string TQenCommon::narrowTrimR(const std::string& s) {
    size_t n = s.size();
    while (n > 0) {
        if (n >= 2 && s[n - 2] == '\r' && s[n - 1] == '\n') {
            n -= 2;
        } else if (s[n - 1] == ' ') {
            --n;
        } else {
            break;
        }
    }
    return s.substr(0, n);
}

// Items are joined by CR LF: a break is added after each item and the last one is cut off again.
QString TQenCommon::CommaText2Text(const QString& P_CommaText) const {
    QString out;
    for (const QString& item : CommaTextDecode(P_CommaText)) {
        out += item + QStringLiteral("\r\n");
    }
    if (!P_CommaText.isEmpty() && out.endsWith(u'\n')) {
        out.chop(2);
    }
    return out;
}

QString TQenCommon::Text2CommaText(const QString& P_Text) const {
    // Lines end at CR LF, CR or LF; a final line break starts no further line.
    QStringList lines;
    QString cur;
    const qsizetype n = P_Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = P_Text[i];
        if (c == u'\r' || c == u'\n') {
            lines << cur;
            cur.clear();
            // Takes CR LF as a single break, so "a\r\n\r\nb" gives three lines with one empty line
            // in the middle, not three empty ones.
            if (c == u'\r' && i + 1 < n && P_Text[i + 1] == u'\n') {
                ++i;
            }
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty()) {
        lines << cur;
    }
    return CommaTextEncode(lines);
}

// Embedded quotes are doubled before the outer pair is added, so that the outer pair stays single:
// it's becomes 'it''s'. A null variant gives two quotes with nothing between them.
QString TQenCommon::BOXSTR(const QVariant& P_STR) const {
    QString s = P_STR.toString();
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

// Resolves "." and paths that start with a dot and a separator against the folder of P_BASE_PATH;
// others, including "data" and those starting with "..", come back unchanged. What follows the
// last separator of the base is dropped, so a base that is a folder must end in one.
QString TQenCommon::CHGPATH(const QString& P_PATH, const QString& P_BASE_PATH) const {
    const QString dotSep = QStringLiteral(".") + nativeSeparator();
    const bool relative = P_PATH == QStringLiteral(".") || P_PATH.startsWith(dotSep) ||
                          (kWindowsPaths && P_PATH.startsWith(QStringLiteral("./")));
    if (!relative) {
        return P_PATH;
    }
    // With base "/opt/app/prog" and path "./data" this builds "/opt/app/././data". The first
    // replacement leaves "/opt/app/./data", the second "/opt/app/data".
    QString out = folderPart(P_BASE_PATH) + dotSep + P_PATH;
    out.replace(dotSep + dotSep, dotSep);
    out.replace(nativeSeparator() + dotSep, QString(nativeSeparator()));
    return out;
}

// The base is converted to native separators because the clean-up in the other overload searches
// for those.
QString TQenCommon::CHGPATH(const QString& P_PATH) const {
    return CHGPATH(P_PATH, QDir::toNativeSeparators(systemService().executablePath()));
}

// The guard is needed because QString::right returns the whole string for a negative length.
QString TQenCommon::Right(const QString& P_STR, int P_LEN) const {
    return P_LEN <= 0 ? QString() : P_STR.right(P_LEN);
}

QString TQenCommon::UCASE(const QString& P_STR) const {
    return P_STR.toUpper();
}

// Takes the next token off the front of P_STR and leaves the text after the delimiter there. Any
// single character of P_DELIMITA ends a token, except inside quotes. "a,,b" yields "a", an empty
// token and "b", so an empty result does not mean the end; loop until P_STR is empty.
QString TQenCommon::GetToken(QString& P_STR, const QString& P_DELIMITA) const {
    qsizetype i = 0;
    const qsizetype n = P_STR.size();
    // Leading blanks go before delimiters are looked for, so with a space as delimiter a run of
    // spaces does not produce empty tokens.
    while (i < n && P_STR[i].unicode() <= u' ') {
        ++i;
    }
    if (i >= n) {
        P_STR.clear();
        return QString();
    }
    const qsizetype start = i;
    QChar quote;
    qsizetype delim = -1;
    for (; i < n; ++i) {
        const QChar c = P_STR[i];
        if (!quote.isNull()) {
            if (c == quote) {
                if (i + 1 < n && P_STR[i + 1] == quote) {
                    ++i; // a doubled quote stands for itself
                } else {
                    quote = QChar();
                }
            }
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (P_DELIMITA.contains(c)) {
            delim = i;
            break;
        }
    }
    QString token = trimControlAndBlanks(P_STR.mid(start, (delim < 0 ? n : delim) - start));
    P_STR = delim < 0 ? QString() : P_STR.mid(delim + 1);
    // Removes the enclosing quotes layer by layer and reduces doubled quotes of that kind to one:
    // "it""s" in double quotes becomes it"s.
    while (token.size() >= 2 && (token.front() == u'"' || token.front() == u'\'') && token.back() == token.front()) {
        const QChar q = token.front();
        token = token.mid(1, token.size() - 2);
        token.replace(QString(2, q), QString(q));
    }
    return token;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
qint64 TQenCommon::Round(double P_NUM) const {
    return P_NUM >= 0 ? qint64(std::trunc(P_NUM + 0.5)) : qint64(std::trunc(P_NUM - 0.5));
}

// A TDateTime counts days, so the factor turns the difference into seconds; it is negative when
// the end lies before the start.
double TQenCommon::GetBetweenTime(TDateTime P_StartTime, TDateTime P_EndTime) const {
    return (P_EndTime - P_StartTime) * 86400.0;
}

// Finds the next date on or after the base that falls on day P_DAY: from 20 January, day 10 gives
// 10 February. Zero stands for 31, and values outside 1 to 31 select the last day of the chosen
// month.
TDateTime TQenCommon::Date2BaseDate(TDateTime P_BASE_DATE, int P_DAY) const {
    QDate base = toQDate(P_BASE_DATE);
    const int day = P_DAY == 0 ? 31 : P_DAY;
    QDate month(base.year(), base.month(), 1);
    if (day < base.day()) {
        month = month.addMonths(1);
    }
    if (day < 1 || day > 31) {
        return toDateTime(QDate(month.year(), month.month(), month.daysInMonth()));
    }
    // Steps back from a day the month lacks. Three steps are enough even for February: 31, 30, 29,
    // 28.
    for (int d = day; d >= day - 3 && d >= 1; --d) {
        const QDate candidate(month.year(), month.month(), d);
        if (candidate.isValid()) {
            return toDateTime(candidate);
        }
    }
    return toDateTime(QDate(month.year(), month.month(), month.daysInMonth()));
}

// Formats a number right-aligned in a field as wide as the pattern itself: 12 under "#,##0" gives
// three blanks and "12". The pattern must therefore be as long as the longest expected result.
// Input that is no finite number is shown as zero.
QString TQenCommon::Format(const QString& P_FORMAT, const QVariant& P_NUM) const {
    double value = 0.0;
    bool ok = false;
    if (P_NUM.typeId() == QMetaType::QString) {
        value = trimControlAndBlanks(P_NUM.toString()).toDouble(&ok);
    } else {
        value = P_NUM.toDouble(&ok);
    }
    if (!ok || !std::isfinite(value)) {
        value = 0.0;
    }
    const QString text = QString(15, u' ') + FormatFloat(P_FORMAT, value);
    return text.right(P_FORMAT.size());
}

// Numbers are taken directly as TDateTime day counts. Other unsupported types, strings that match
// no known form and patterns the formatter rejects all give an empty string.
QString TQenCommon::FormatDateTime(const QString& P_FORMAT, const QVariant& P_DATETIME) const {
    TDateTime dt = 0;
    switch (P_DATETIME.typeId()) {
    case QMetaType::QDateTime:
        dt = toDateTime(P_DATETIME.toDateTime());
        break;
    case QMetaType::QDate:
        dt = toDateTime(P_DATETIME.toDate());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        dt = P_DATETIME.toDouble();
        break;
    case QMetaType::QString: {
        const QString s = P_DATETIME.toString().trimmed();
        // ISO form is tried first, then the slash forms; once one has matched, the remaining ones
        // are skipped.
        QDateTime parsed = QDateTime::fromString(s, Qt::ISODateWithMs);
        for (const char* f : {"yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd HH:mm", "yyyy/MM/dd"}) {
            if (!parsed.isValid()) {
                parsed = QDateTime::fromString(s, QString::fromLatin1(f));
            }
        }
        if (!parsed.isValid()) {
            return QString();
        }
        dt = toDateTime(parsed);
        break;
    }
    default:
        return QString();
    }
    QString out;
    // The leading "::" picks the free function; without it the name would resolve to this method.
    return ::FormatDateTime(P_FORMAT, dt, out) ? out : QString();
}

// The outcome is dropped, so a caller that depends on the folder has to check for it afterwards.
void TQenCommon::MkDir(const QString& P_FOLDER) const {
    makePrivatePath(trimControlAndBlanks(P_FOLDER));
}

// The exception comes after the whole tree has been tried and names the first failure. What was
// copied by then stays in place.
void TQenCommon::CopyDir(const QString& P_FOLDER_FROM, const QString& P_FOLDER_TO) const {
    if (!QFileInfo(P_FOLDER_FROM).isDir()) {
        throw EQenFileError(
            QStringLiteral("フォルダ %1 が見つかりません").arg(QDir::toNativeSeparators(P_FOLDER_FROM)));
    }
    QString firstError;
    copyTree(P_FOLDER_FROM, P_FOLDER_TO, firstError);
    if (!firstError.isEmpty()) {
        throw EQenFileError(firstError);
    }
}

void TQenCommon::MoveDir(const QString& P_FOLDER_FROM, const QString& P_FOLDER_TO) const {
    if (!QFileInfo(P_FOLDER_FROM).isDir()) {
        throw EQenFileError(
            QStringLiteral("フォルダ %1 が見つかりません").arg(QDir::toNativeSeparators(P_FOLDER_FROM)));
    }
    // The target must not exist, not even as a link leading nowhere. The clean-up after a failed
    // copy relies on this: whatever is in the target folder then came from the copy itself.
    if (QFileInfo::exists(P_FOLDER_TO) || QFileInfo(P_FOLDER_TO).isSymLink()) {
        throw EQenFileError(QStringLiteral("%1 は既に存在します").arg(QDir::toNativeSeparators(P_FOLDER_TO)));
    }
    if (QDir().rename(P_FOLDER_FROM, P_FOLDER_TO)) {
        return;
    }
    // Another file system: copy, and remove the source only once everything has arrived.
    QString firstError;
    copyTree(P_FOLDER_FROM, P_FOLDER_TO, firstError);
    if (!firstError.isEmpty()) {
        QDir(P_FOLDER_TO).removeRecursively();
        throw EQenFileError(firstError);
    }
    QDir(P_FOLDER_FROM).removeRecursively();
}

// Whatever follows the last separator is a name pattern, never a folder: "/tmp/x" matches entries
// called x below /tmp, while "/tmp/x/" empties the folder x. Without a folder part the current
// directory is used, so an empty P_PATH clears everything below it.
void TQenCommon::DeleteAllFile(const QString& P_PATH) const {
    const QString folder = folderPart(P_PATH);
    QString pattern = P_PATH.mid(folder.size());
    if (pattern.isEmpty() || pattern == QStringLiteral("*.*")) {
        pattern = QStringLiteral("*"); // "*.*" names every file, dotted or not
    }
    deleteMatching(folder.isEmpty() ? QStringLiteral(".") : folder, pattern);
}

// Removes the folder only when it is empty; otherwise it stays and no error is reported.
void TQenCommon::RmDir(const QString& P_FOLDER) const {
    if (QFileInfo(P_FOLDER).isDir()) {
        QDir().rmdir(P_FOLDER);
    }
}

bool TQenCommon::PutLog(const QString& P_EVENT, const QString& P_MSG) const {
    return LG->PutLog(P_EVENT, P_MSG);
}
