/*
 * Stores settings in an INI file or, in registry mode, through QSettings. TIniReg does the raw
 * reads and writes and turns a refused write into EIniFileException. TIniVx sits on top and adds
 * the value formats: fenced strings with escaped line breaks, hex colours, floats, lists, fonts
 * and window placements. File writes can be gathered in one batch: TIniVx counts nested brackets
 * in FBatchDepth, and the outermost one opens and commits the batch that TIniReg holds. A finished
 * batch may also be held back, and then goes out with the next write, with a later bracket or
 * through CommitHeld.
 */
#include "storage/IniVx.h"

#include "platform/PrivateProfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <exception>

namespace {

// The tokens are six characters long, with an underscore at both ends. UnescapeLineBreaks relies
// on that length and on those two positions.
const QString kBreak = QStringLiteral("_?\\?n_"); // CR LF, as every earlier file has it
// Our own additions for a lone CR or LF, so that any text survives without splitting the line.
const QString kLoneCr = QStringLiteral("_?\\?r_");
const QString kLoneLf = QStringLiteral("_?\\?l_");
const QChar kOpenCorner(0xFF62);
const QChar kCloseCorner(0xFF63);

// Fills the ten characters from the right, four bits at a time. The unsigned copy makes the shift
// bring in zeros, so 255 gives 0x000000FF and -1 gives 0xFFFFFFFF.
QString hex8(int v) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    QString s(10, Qt::Uninitialized);
    QChar* d = s.data();
    d[0] = u'0';
    d[1] = u'x';
    quint32 u = quint32(v);
    for (int i = 9; i >= 2; --i, u >>= 4) {
        d[i] = QChar(digits[u & 0xF]);
    }
    return s;
}

// Gives 0 to 15 for a hex digit in either case and -1 for other characters, which callers test as
// below zero.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// Integer text: blanks before, an optional sign,
// then decimal digits, or hexadecimal after "$" or "0x". Hex wraps to 32 bits; decimal must fit.
bool strToInt(const QString& s, int& out) {
    // out is assigned only on success. Blanks are skipped in front but not behind, so " 12" is 12
    // while "12 " fails.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && (s[i] == u' ' || s[i] == u'\t')) {
        ++i;
    }
    bool neg = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        neg = s[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && s[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Nothing follows the blanks, sign or prefix: an empty text, "-" and "0x" are not numbers.
    if (i == n) {
        return false;
    }
    quint64 v = 0;
    for (; i < n; ++i) {
        if (hex) {
            const int d = hexDigit(s[i]);
            if (d < 0) {
                return false;
            }
            v = v * 16 + quint64(d);
            // Testing after each digit keeps v within 32 bits before the next multiplication, so
            // the 64-bit sum cannot overflow however long the text is.
            if (v > 0xFFFFFFFFull) {
                return false;
            }
        } else {
            const char16_t u = s[i].unicode();
            if (u < u'0' || u > u'9') {
                return false;
            }
            v = v * 10 + quint64(u - u'0');
            // One more than the largest int is let through here because -2147483648 needs it;
            // without a minus sign it is refused after the loop.
            if (v > 0x80000000ull) {
                return false;
            }
        }
    }
    if (hex) {
        // The sign is applied in unsigned arithmetic, which wraps: "$FFFFFFFF" and "-$1" both give
        // -1.
        const quint32 bits = neg ? quint32(0) - quint32(v) : quint32(v);
        out = int(bits);
        return true;
    }
    if (!neg && v > 0x7FFFFFFFull) {
        return false;
    }
    // Negated in 64 bits, since the magnitude 2147483648 has no positive int.
    out = neg ? int(-qint64(v)) : int(v);
    return true;
}

// Qt knows the program's path only once an application object exists; before that the link in
// /proc is followed instead.
QString executablePath() {
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationFilePath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

bool hasFolderPart(const QString& name) {
#ifdef Q_OS_WIN
    return name.contains(u'\\') || name.contains(u':') || name.contains(u'/');
#else
    return name.contains(u'/');
#endif
}

// The enum value is the index, so the names must stay in the enum's order. A value past the last
// root falls back to the current user.
const char* rootName(TIniVxRegRoot r) {
    static const char* const names[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                                        "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                        "HKEY_DYN_DATA"};
    return names[r <= ivrHKEY_DYN_DATA ? r : ivrHKEY_CURRENT_USER];
}

// Off Windows one settings file stands in for the registry and the root is ignored here; regGroup
// puts the root's name into the path instead.
std::unique_ptr<QSettings> openRegistry(TIniVxRegRoot root) {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QString::fromLatin1(rootName(root)), QSettings::NativeFormat);
#else
    Q_UNUSED(root);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                                       QStringLiteral("registry"));
#endif
}

} // namespace

// =============================================================================================
// TIniReg

TIniReg::TIniReg(const QString& FileName) : FFileName(FileName) {}

// Calls the batch's own commit, not CommitBatch, because that one throws on a refusal and this is
// a destructor.
TIniReg::~TIniReg() {
    if (FBatch) {
        FBatch->commit();
    }
}

void TIniReg::SetMode(TIniVxMode Value) {
    if (FBatch) {
        // The batch belongs to the file; it is written before the store changes.
        CommitBatch();
        FMode = Value;
        // Opens a new batch only if the new mode is the file mode; in registry mode FBatch stays
        // empty and writes go straight through. Had the commit above thrown, the old mode would
        // still be set.
        BeginBatch();
        return;
    }
    FMode = Value;
}

// A held batch is still open, so the new bracket simply takes it over. Clearing FHeld stops the
// next write from committing it early.
void TIniReg::BeginBatch() {
    if (FHeld) {
        FHeld = false; // the held writes go with this batch
        return;
    }
    if (FMode == ivmIni && !FBatch) {
        FBatch = std::make_unique<PrivateProfile::Batch>(FFileName);
    }
}

void TIniReg::CommitBatch() {
    FHeld = false;
    // The batch is moved out before it is committed, so it is gone even when the commit is refused
    // and the error is thrown. Without an open batch this does nothing.
    const std::unique_ptr<PrivateProfile::Batch> batch = std::move(FBatch);
    if (batch && !batch->commit()) {
        raiseWriteError();
    }
}

// Leaves the batch open after its bracket has ended. FHeld is true only while there is a batch to
// hold.
void TIniReg::HoldBatch() {
    FHeld = FBatch != nullptr;
}

void TIniReg::CommitHeld() {
    if (FHeld) {
        CommitBatch();
    }
}

// Called after a file write or section removal. BeginBatch clears FHeld, so a set flag means the
// write came from outside a bracket, and it takes the held writes to the file with it.
void TIniReg::commitIfHeld() {
    if (FHeld) {
        CommitBatch();
    }
}

void TIniReg::raiseWriteError() const {
    QString where = FFileName;
    if (FMode == ivmReg) {
        where = openRegistry(FRegRootKey)->fileName();
    }
    throw EIniFileException(QStringLiteral("%1 に書き込めません").arg(where));
}

// QSettings separates groups with a slash, so the backslashes of the key are turned: key
// "Software\Cal" and section "Main" give "Software/Cal/Main". Off Windows the root's name comes
// first, which keeps the roots apart in the shared file.
QString TIniReg::regGroup(const QString& Section) const {
    QString path = FRegKey + u'\\' + Section;
#ifndef Q_OS_WIN
    path = QString::fromLatin1(rootName(FRegRootKey)) + u'\\' + path;
#endif
    path.replace(u'\\', u'/');
    return path;
}

QString TIniReg::ReadString(const QString& Section, const QString& Ident, const QString& Default) {
    QString v;
    if (FMode == ivmIni) {
        // While a batch is open, reads go through the same object that takes the writes, not to
        // the file.
        v = FBatch ? FBatch->readString(Section, Ident, Default)
                   : PrivateProfile::readString(FFileName, Section, Ident, Default);
    } else {
        auto reg = openRegistry(FRegRootKey);
        const QString key = regGroup(Section) + u'/' + Ident;
        v = reg->contains(key) ? reg->value(key).toString() : Default;
    }
    // The limit applies to the default as well as to a stored value.
    if (v.size() > MaxValueLength) {
        v.truncate(MaxValueLength);
    }
    return v;
}

void TIniReg::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    if (FMode == ivmIni) {
        if (!(FBatch ? FBatch->writeString(Section, Ident, Value)
                     : PrivateProfile::writeString(FFileName, Section, Ident, Value))) {
            raiseWriteError();
        }
        commitIfHeld();
        return;
    }
    auto reg = openRegistry(FRegRootKey);
    reg->setValue(regGroup(Section) + u'/' + Ident, Value);
    // QSettings writes lazily; sync forces the write now so that the status tested next tells
    // whether it succeeded.
    reg->sync();
    if (reg->status() != QSettings::NoError) {
        raiseWriteError();
    }
}

int TIniReg::ReadInteger(const QString& Section, const QString& Ident, int Default) {
    if (FMode == ivmReg) {
        auto reg = openRegistry(FRegRootKey);
        const QString key = regGroup(Section) + u'/' + Ident;
        if (!reg->contains(key)) {
            return Default;
        }
        bool ok = false;
        const int v = reg->value(key).toInt(&ok);
        return ok ? v : Default;
    }
    // A missing key reads as empty text, which strToInt refuses, so missing, empty and malformed
    // values all end in Default: "0x10" gives 16, "12abc" gives Default.
    const QString text = ReadString(Section, Ident, QString());
    int v = 0;
    return strToInt(text, v) ? v : Default;
}

// The registry receives a number, the file its decimal text. In file mode WriteString takes care
// of the batch and of refusals.
void TIniReg::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    if (FMode == ivmReg) {
        auto reg = openRegistry(FRegRootKey);
        reg->setValue(regGroup(Section) + u'/' + Ident, Value);
        reg->sync();
        if (reg->status() != QSettings::NoError) {
            raiseWriteError();
        }
        return;
    }
    WriteString(Section, Ident, QString::number(Value));
}

// Any number but 0 is true. Words such as "true" are not numbers and give Default.
bool TIniReg::ReadBool(const QString& Section, const QString& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniReg::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteInteger(Section, Ident, Value ? 1 : 0);
}

void TIniReg::ReadSection(const QString& Section, QStringList& Strings) {
    Strings.clear();
    if (FMode == ivmIni) {
        Strings = FBatch ? FBatch->sectionKeys(Section) : PrivateProfile::sectionKeys(FFileName, Section);
        return;
    }
    auto reg = openRegistry(FRegRootKey);
    reg->beginGroup(regGroup(Section));
    Strings = reg->childKeys();
}

void TIniReg::ReadSectionValues(const QString& Section, QStringList& Strings) {
    Strings.clear();
    if (FMode == ivmIni) {
        const auto values = FBatch ? FBatch->sectionValues(Section) : PrivateProfile::sectionValues(FFileName, Section);
        for (const auto& kv : values) {
            Strings << kv.first + u'=' + kv.second;
        }
        return;
    }
    auto reg = openRegistry(FRegRootKey);
    reg->beginGroup(regGroup(Section));
    for (const QString& name : reg->childKeys()) {
        const QVariant v = reg->value(name);
        QString text;
        if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            QStringList parts;
            for (char c : b) {
                // Binary values are shown as pairs of hex digits: the bytes 10 and 255 become "0A
                // FF". The cast to uchar keeps bytes above 127 from turning negative where char is
                // signed.
                parts << QStringLiteral("%1").arg(uchar(c), 2, 16, QChar(u'0')).toUpper();
            }
            text = parts.join(u' ');
        } else {
            text = v.toString();
        }
        Strings << name + u'=' + text;
    }
}

// A removal counts as a write: it joins an open batch, sends a held one to the file and throws
// when refused.
void TIniReg::EraseSection(const QString& Section) {
    if (FMode == ivmIni) {
        if (!(FBatch ? FBatch->eraseSection(Section) : PrivateProfile::eraseSection(FFileName, Section))) {
            raiseWriteError();
        }
        commitIfHeld();
        return;
    }
    auto reg = openRegistry(FRegRootKey);
    reg->remove(regGroup(Section));
    reg->sync();
    if (reg->status() != QSettings::NoError) {
        raiseWriteError();
    }
}

// Unlike EraseSection, the removal itself reports no refusal. Inside an ordinary bracket it waits
// for the batch's commit, which can still throw.
void TIniReg::DeleteKey(const QString& Section, const QString& Ident) {
    if (FMode == ivmIni) {
        if (FBatch) {
            FBatch->deleteKey(Section, Ident);
            if (FHeld) {
                try {
                    CommitBatch();
                } catch (const EIniFileException&) {
                    // refusals of a removal are ignored, as without a batch
                }
            }
        } else {
            PrivateProfile::deleteKey(FFileName, Section, Ident);
        }
        return;
    }
    auto reg = openRegistry(FRegRootKey);
    reg->remove(regGroup(Section) + u'/' + Ident);
    reg->sync();
}

// =============================================================================================
// TIniVx

TIniVx::TIniVx(QObject* AOwner) : QObject(AOwner), FIni(std::make_unique<TIniReg>(QString())) {}

// Destroying FIni commits a batch that is still open, a held one included.
TIniVx::~TIniVx() = default;

// The number of exceptions in flight is noted so that the destructor can tell whether a new one is
// unwinding it. A Batch created during unwinding starts at 1 and, still seeing 1 at its end,
// counts as leaving normally.
TIniVx::Batch::Batch(TIniVx& Ini) : FIni(Ini), FUncaught(std::uncaught_exceptions()) {
    FIni.BeginBatch();
}

// Destructors are noexcept by default, and a refused write thrown from EndBatch would then end the
// program; noexcept(false) lets it reach the caller.
TIniVx::Batch::~Batch() noexcept(false) {
    if (FDone) {
        return;
    }
    FDone = true;
    if (std::uncaught_exceptions() > FUncaught) {
        // Leaving by an exception: keep what was written (as single writes would have), but a
        // second exception may not leave a destructor during unwinding.
        try {
            FIni.EndBatch();
        } catch (...) {
        }
        return;
    }
    FIni.EndBatch();
}

void TIniVx::Batch::Commit() {
    if (!FDone) {
        // Set before EndBatch, which may throw: the destructor would otherwise end the bracket a
        // second time and lower the depth twice.
        FDone = true;
        FIni.EndBatch();
    }
}

void TIniVx::Batch::Hold() {
    if (FDone) {
        return;
    }
    FDone = true;
    // Only the outermost bracket can hold the batch; its depth is cleared without a commit. From
    // an inner bracket, at depth 2 say, Hold just lowers the depth to 1 and leaves the decision to
    // the outer one.
    if (FIni.FBatchDepth == 1) {
        FIni.FBatchDepth = 0;
        FIni.FIni->HoldBatch();
        return;
    }
    FIni.EndBatch();
}

// Does nothing inside a bracket, where the held writes have already become part of the running
// batch.
void TIniVx::CommitHeld() {
    if (FBatchDepth == 0) {
        FIni->CommitHeld();
    }
}

void TIniVx::BeginBatch() {
    if (FBatchDepth++ == 0) {
        FIni->BeginBatch();
    }
}

void TIniVx::EndBatch() {
    // The depth is lowered before the commit, so a refused write still leaves it at 0. A call
    // without a matching BeginBatch is ignored.
    if (FBatchDepth > 0 && --FBatchDepth == 0) {
        FIni->CommitBatch();
    }
}

void TIniVx::Loaded() {
    if (!FFileName.isEmpty()) {
        return;
    }
    const QString exe = executablePath();
    const qsizetype slash = exe.lastIndexOf(u'/');
    const qsizetype dot = exe.lastIndexOf(u'.');
    // Only a dot after the last slash starts an extension: "/opt/cal.exe" gives "/opt/cal.INI",
    // while "/opt/app.d/cal" keeps its whole path and gives "/opt/app.d/cal.INI".
    SetFileName((dot > slash ? exe.left(dot) : exe) + QStringLiteral(".INI"));
}

void TIniVx::SetDefaultDir(TIniVxDefaultDir Value) {
    FDefaultDir = Value;
    // Setting the same name again makes completePath resolve it against the new folder.
    SetFileName(FFileName);
}

// The default folder applies to bare names only; a name that already has a folder part is returned
// unchanged, as is a bare name with ddNone.
QString TIniVx::completePath(const QString& Name) const {
    if (hasFolderPart(Name)) {
        return Name;
    }
    switch (FDefaultDir) {
    case ddApplication:
        return QFileInfo(executablePath()).absolutePath() + u'/' + Name;
    case ddWindows:
#ifdef Q_OS_WIN
        return QString::fromLocal8Bit(qgetenv("WINDIR")) + u'\\' + Name;
#else
        // The per-user configuration folder plays the part of the old shared settings folder.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + Name;
#endif
    case ddNone:
        break;
    }
    return Name;
}

void TIniVx::SetFileName(const QString& Value) {
    // A batch open on the old file is written to it before the accessor moves on.
    if (FIni->InBatch()) {
        FIni->CommitBatch();
    }
    // The name is kept as it was given, not completed, so that SetDefaultDir can resolve it anew.
    // If the commit above throws, the old name and back end stay.
    FFileName = Value;
    const QString path = completePath(Value);
    const TIniVxMode mode = FIni->Mode();
    const TIniVxRegRoot root = FIni->RegRootKey();
    const QString key = FIni->RegKey();
    // The back end keeps the path in registry mode as well, for a later switch back to a file.
    FIni = std::make_unique<TIniReg>(path);
    // The mode has to be carried over before BeginBatch below, which looks at it to decide whether
    // a batch is opened.
    FIni->SetMode(mode);
    FIni->SetRegRootKey(root);
    FIni->SetRegKey(key);
    // Brackets begun on the old file are still counted, and their EndBatch will commit whatever
    // back end is current, so the new one needs a batch as well. A held batch has depth 0 and is
    // not reopened.
    if (FBatchDepth > 0) {
        FIni->BeginBatch();
    }
}

void TIniVx::SetFence(TIniVxFence Value) {
    FFence = Value;
    Ver11Flg = false;
}

TIniVxMode TIniVx::Mode() const {
    return FIni->Mode();
}
void TIniVx::SetMode(TIniVxMode Value) {
    // TIniReg::SetMode commits and reopens an open batch even for an unchanged mode; the test
    // avoids splitting the batch for nothing.
    if (Value != FIni->Mode()) {
        FIni->SetMode(Value);
    }
}
TIniVxRegRoot TIniVx::RegRootKey() const {
    return FIni->RegRootKey();
}
void TIniVx::SetRegRootKey(TIniVxRegRoot Value) {
    if (Value != FIni->RegRootKey()) {
        FIni->SetRegRootKey(Value);
    }
}
QString TIniVx::RegKey() const {
    return FIni->RegKey();
}
void TIniVx::SetRegKey(const QString& Value) {
    if (Value != FIni->RegKey()) {
        FIni->SetRegKey(Value);
    }
}

// fnVer11Mode writes the corner marks just as fnParenthesis does; the two modes differ in ReadStr,
// where fnVer11Mode also accepts double quotes.
QString TIniVx::wrap(const QString& Text, TIniVxFence F) const {
    switch (F) {
    case fnDoubleQuote:
        return u'"' + Text + u'"';
    case fnParenthesis:
    case fnVer11Mode:
        return kOpenCorner + Text + kCloseCorner;
    case fnNone:
        break;
    }
    return Text;
}

QString TIniVx::EscapeLineBreaks(const QString& Value) {
    if (!Value.contains(u'\r') && !Value.contains(u'\n')) {
        return Value;
    }
    QString out;
    out.reserve(Value.size() + 16);
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        // The pair is tested before the lone CR; otherwise a CR LF would become two tokens. The LF
        // is skipped with it, so "a", CR LF, "b" is stored as a_?\?n_b.
        if (c == u'\r' && i + 1 < Value.size() && Value[i + 1] == u'\n') {
            out += kBreak;
            ++i;
        } else if (c == u'\r') {
            out += kLoneCr;
        } else if (c == u'\n') {
            out += kLoneLf;
        } else {
            out += c;
        }
    }
    return out;
}

QString TIniVx::UnescapeLineBreaks(const QString& Value) {
    if (!Value.contains(QStringLiteral("_?\\?"))) {
        return Value;
    }
    QString out;
    out.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size();) {
        // The two underscores are a quick test before the six characters are compared, and the
        // length test keeps index i + 5 inside the text.
        if (i + 6 <= Value.size() && Value[i] == u'_' && Value[i + 5] == u'_') {
            const QStringView token = QStringView(Value).mid(i, 6);
            if (token == kBreak) {
                out += QStringLiteral("\r\n");
                i += 6;
                continue;
            }
            if (token == kLoneCr) {
                out += u'\r';
                i += 6;
                continue;
            }
            if (token == kLoneLf) {
                out += u'\n';
                i += 6;
                continue;
            }
        }
        // Anything else is copied one character at a time, so a token is still found when another
        // underscore stands directly before it.
        out += Value[i];
        ++i;
    }
    return out;
}

QString TIniVx::ReadStr(const QString& Section, const QString& Item, const QString& Default) {
    // The default is fenced before it is passed down, so that a missing key goes through the same
    // stripping as a stored value and comes back without its marks.
    QString s = UnescapeLineBreaks(FIni->ReadString(Section, Item, wrap(Default, FFence)));
    // With fewer than two characters a single mark would count as both the opening and the closing
    // one. One pair at most is removed, and text without the marks of the current fence is
    // returned as it is.
    if (s.size() >= 2) {
        if (s.front() == u'"' && s.back() == u'"' && (FFence == fnDoubleQuote || FFence == fnVer11Mode)) {
            s = s.mid(1, s.size() - 2);
        } else if (s.front() == kOpenCorner && s.back() == kCloseCorner &&
                   (FFence == fnParenthesis || FFence == fnVer11Mode)) {
            s = s.mid(1, s.size() - 2);
        }
    }
    return s;
}

void TIniVx::WriteStr(const QString& Section, const QString& Item, const QString& Value) {
    // Line breaks are escaped first, since a value has to fit on one line of the file.
    FIni->WriteString(Section, Item, wrap(EscapeLineBreaks(Value), FFence));
}

int TIniVx::ReadInt(const QString& Section, const QString& Item, int Default) {
    return FIni->ReadInteger(Section, Item, Default);
}

void TIniVx::WriteInt(const QString& Section, const QString& Item, int Value) {
    FIni->WriteInteger(Section, Item, Value);
}

bool TIniVx::ReadBool(const QString& Section, const QString& Item, bool Default) {
    return FIni->ReadBool(Section, Item, Default);
}

void TIniVx::WriteBool(const QString& Section, const QString& Item, bool Value) {
    FIni->WriteBool(Section, Item, Value);
}

int TIniVx::ReadHex(const QString& Section, const QString& Item, int Default) {
    // A missing key yields the default's own hex text, so the default takes the same path as a
    // stored value: "0x1F" leaves "1F", which is 31.
    const QString text = FIni->ReadString(Section, Item, hex8(Default));
    // The first two characters are skipped whatever they are; up to eight digits follow.
    const QString digits = text.mid(2, 8);
    quint32 v = 0;
    bool ok = !digits.isEmpty();
    for (QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0) {
            ok = false;
            break;
        }
        v = v * 16 + quint32(d);
    }
    // No digits, or a wrong one among them, throws rather than falling back to Default. ReadColor
    // passes this on.
    if (!ok) {
        throw EConvertError(QStringLiteral("'%1' は整数ではありません").arg(u'$' + digits));
    }
    return int(v);
}

void TIniVx::WriteHex(const QString& Section, const QString& Item, int Value) {
    FIni->WriteString(Section, Item, hex8(Value));
}

TColor TIniVx::ReadColor(const QString& Section, const QString& Item, TColor Default) {
    return TColor(ReadHex(Section, Item, int(Default)));
}

void TIniVx::WriteColor(const QString& Section, const QString& Item, TColor Value) {
    WriteHex(Section, Item, int(Value));
}

QString TIniVx::FloatToStr(double Value) {
    // The general float format: 15 significant digits, fixed notation unless
    // the value is below 0.00001 or has more than 15 integer digits, exponent as "E-5" / "E20".
    if (std::isnan(Value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(Value)) {
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    }
    if (Value == 0) {
        return QStringLiteral("0");
    }
    const QString sci = QString::number(Value, 'e', 14); // d.dddddddddddddde+XX
    const qsizetype e = sci.indexOf(u'e');
    // The exponent is taken from the text already rounded to 15 digits, so a carry is counted:
    // 999999999999999.9 becomes 1.00000000000000e+15 and is written as "1E15".
    const int exponent = sci.mid(e + 1).toInt();
    auto stripZeros = [](QString m) {
        // Zeros are removed only behind a decimal point; those of a whole number such as 100
        // belong to its value.
        if (m.contains(u'.')) {
            while (m.endsWith(u'0')) {
                m.chop(1);
            }
            if (m.endsWith(u'.')) {
                m.chop(1);
            }
        }
        return m;
    };
    if (std::fabs(Value) < 0.00001 || exponent >= 15) {
        return stripZeros(sci.left(e)) + u'E' + QString::number(exponent);
    }
    // 14 minus the exponent leaves 15 significant digits: 1234.5 has exponent 3 and gets 11
    // decimals, which are then stripped back to "1234.5".
    return stripZeros(QString::number(Value, 'f', qMax(0, 14 - exponent)));
}

bool TIniVx::TryStrToFloat(const QString& Text, double& Value) {
    static const QRegularExpression number(
        QStringLiteral(R"(^[ \t]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?|[+-]?(?:INF|NAN))[ \t]*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = number.match(Text);
    if (!m.hasMatch()) {
        return false;
    }
    const QString t = m.captured(1).toUpper();
    if (t.endsWith(QStringLiteral("NAN"))) {
        Value = std::nan("");
        return true;
    }
    if (t.endsWith(QStringLiteral("INF"))) {
        Value = t.startsWith(u'-') ? -INFINITY : INFINITY;
        return true;
    }
    bool ok = false;
    Value = t.toDouble(&ok);
    // A number too large for a double, such as 1E999, is refused, although INF written out is
    // accepted above. Value has been overwritten by then even when false is returned.
    return ok && std::isfinite(Value);
}

double TIniVx::ReadFloat(const QString& Section, const QString& Item, double Default) {
    // The default goes through text as well, so a missing key returns it rounded to 15 significant
    // digits.
    const QString text = FIni->ReadString(Section, Item, FloatToStr(Default));
    double v = 0;
    if (!TryStrToFloat(text, v)) {
        throw EConvertError(QStringLiteral("'%1' は浮動小数点数ではありません").arg(text));
    }
    return v;
}

void TIniVx::WriteFloat(const QString& Section, const QString& Item, double Value) {
    FIni->WriteString(Section, Item, FloatToStr(Value));
}

TDateTime TIniVx::ReadDateTime(const QString& Section, const QString& Item, TDateTime Default) {
    return ReadFloat(Section, Item, Default);
}

void TIniVx::WriteDateTime(const QString& Section, const QString& Item, TDateTime Value) {
    WriteFloat(Section, Item, Value);
}

void TIniVx::ReadList(const QString& Section, const QString& Item, QStringList& List) {
    // The list passed in supplies the defaults: its length when no count is stored, and its
    // entries where single keys are missing. A negative count gives an empty list.
    int n = ReadInt(Section, Item + QStringLiteral(".Count"), int(List.size()));
    if (n > List.size()) {
        // A damaged count must not make us read (and hold) billions of empty entries: a list
        // can have no more entries than the section has keys, besides those we already hold.
        QStringList keys;
        FIni->ReadSection(Section, keys);
        // With 3 entries held and 10 keys in the section, a stored count of 5000000 is cut to 13.
        n = int(qMin<qint64>(n, List.size() + keys.size()));
    }
    // Built separately because List is still needed for the defaults during the loop.
    QStringList out;
    for (int i = 0; i < n; ++i) {
        out << ReadStr(Section, Item + u'.' + QString::number(i), i < List.size() ? List[i] : QString());
    }
    List = out;
}

void TIniVx::WriteList(const QString& Section, const QString& Item, const QStringList& Value) {
    Batch batch(*this); // the count and the entries reach the file together
    WriteInt(Section, Item + QStringLiteral(".Count"), int(Value.size()));
    for (int i = 0; i < Value.size(); ++i) {
        // Keys left by a longer earlier list are not removed; ReadList stops at the count and does
        // not see them.
        WriteStr(Section, Item + u'.' + QString::number(i), Value[i]);
    }
    batch.Commit();
}

void TIniVx::ReadFont(const QString& Section, const QString& Item, TFont& Font) {
    // Collected in a fresh font and assigned at the end, so that a damaged colour, which throws,
    // leaves Font unchanged.
    TFont fresh;
    fresh.PixelsPerInch = Font.PixelsPerInch;
    const TIniVxFence saved = FFence;
    // WriteFont stores the name without marks, but this mode also accepts one in quotes or corner
    // marks, whatever the current fence. The fence is put back on both ways out.
    FFence = fnVer11Mode;
    try {
        fresh.Name = ReadStr(Section, Item + QStringLiteral(".Name"), Font.Name);
    } catch (...) {
        FFence = saved;
        throw;
    }
    FFence = saved;
    const int h = ReadInt(Section, Item + QStringLiteral(".Height"), -999999);
    // The number stands for "no height stored"; only then is the size used. When both keys exist
    // the height wins.
    if (h == -999999) {
        fresh.setSize(ReadInt(Section, Item + QStringLiteral(".Size"), Font.Size()));
    } else {
        fresh.Height = h;
    }
    fresh.Style =
        ReadInt(Section, Item + QStringLiteral(".Style"), Font.Style) & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    fresh.Color = ReadColor(Section, Item + QStringLiteral(".Color"), Font.Color);
    Font.Assign(fresh);
}

// The key names are joined here once; a caller that keeps a TFontKeys can write the font
// repeatedly without building them again.
TFontKeys::TFontKeys(const QString& Item)
    : Name(Item + QStringLiteral(".Name")), Size(Item + QStringLiteral(".Size")),
      Height(Item + QStringLiteral(".Height")), Style(Item + QStringLiteral(".Style")),
      Color(Item + QStringLiteral(".Color")) {}

void TIniVx::WriteFont(const QString& Section, const QString& Item, const TFont& Value) {
    WriteFont(Section, TFontKeys(Item), Value);
}

void TIniVx::WriteFont(const QString& Section, const TFontKeys& Keys, const TFont& Value) {
    Batch batch(*this); // the five keys reach the file together
    // Goes to the back end directly, so the name gets neither fence marks nor line-break escapes.
    FIni->WriteString(Section, Keys.Name, Value.Name);
    WriteInt(Section, Keys.Size, Value.Size());
    WriteInt(Section, Keys.Height, Value.Height);
    WriteInt(Section, Keys.Style, Value.Style);
    WriteColor(Section, Keys.Color, Value.Color);
    batch.Commit();
}

void TIniVx::ReadWinPlacement(const QString& Section, const QString& Item, TWindowPlacement& P) {
    // Each field is its own default, so a missing key leaves that part of P as the caller set it.
    P.Flags = ReadInt(Section, Item + QStringLiteral(".Flags"), P.Flags);
    P.ShowCmd = ReadInt(Section, Item + QStringLiteral(".Show"), P.ShowCmd);
    P.MaxX = ReadInt(Section, Item + QStringLiteral(".MaxX"), P.MaxX);
    P.MaxY = ReadInt(Section, Item + QStringLiteral(".MaxY"), P.MaxY);
    P.Left = ReadInt(Section, Item + QStringLiteral(".X"), P.Left);
    P.Top = ReadInt(Section, Item + QStringLiteral(".Y"), P.Top);
    // The XSize and YSize keys hold Right and Bottom unchanged, not a width and height;
    // WriteWinPlacement stores them the same way.
    P.Right = ReadInt(Section, Item + QStringLiteral(".XSize"), P.Right);
    P.Bottom = ReadInt(Section, Item + QStringLiteral(".YSize"), P.Bottom);
}

void TIniVx::WriteWinPlacement(const QString& Section, const QString& Item, const TWindowPlacement& P) {
    Batch batch(*this);
    WriteInt(Section, Item + QStringLiteral(".Flags"), P.Flags);
    WriteInt(Section, Item + QStringLiteral(".Show"), P.ShowCmd);
    WriteInt(Section, Item + QStringLiteral(".MaxX"), P.MaxX);
    WriteInt(Section, Item + QStringLiteral(".MaxY"), P.MaxY);
    WriteInt(Section, Item + QStringLiteral(".X"), P.Left);
    WriteInt(Section, Item + QStringLiteral(".Y"), P.Top);
    WriteInt(Section, Item + QStringLiteral(".XSize"), P.Right);
    WriteInt(Section, Item + QStringLiteral(".YSize"), P.Bottom);
    batch.Commit();
}

void TIniVx::ReadSection(const QString& Section, QStringList& Strings) {
    FIni->ReadSection(Section, Strings);
}

void TIniVx::ReadSectionValues(const QString& Section, QStringList& Strings) {
    FIni->ReadSectionValues(Section, Strings);
}

void TIniVx::EraseSection(const QString& Section) {
    FIni->EraseSection(Section);
}

void TIniVx::DeleteKey(const QString& Section, const QString& Ident) {
    FIni->DeleteKey(Section, Ident);
}

bool TIniVx::Check(const QString& Section, const QString& Item) {
    // Tests the raw text: a missing key and an empty value both give false, while an empty string
    // written with a fence counts as present because its two marks are stored.
    return !FIni->ReadString(Section, Item, QString()).isEmpty();
}
