#pragma once
// The typed settings accessor: every persistent value of the program goes through TIniVx, which
// adds a value layer (fences around strings, the "_?\?n_" line-break escape, fixed-width hex
// colours, multi-key lists, fonts and window placements) on top of a storage back end, TIniReg:
// an INI file through our private-profile service (the mode the program uses) or a registry-like
// key store (QSettings in native format).
//
// Failures: a write the store refuses raises EIniFileException "<path> に書き込めません"; a stored
// hex or colour text that is not hexadecimal raises EConvertError "'$<digits>' は整数ではありません",
// a stored float that is not a number EConvertError "'<text>' は浮動小数点数ではありません".
// Integer and Boolean reads never fail (bad text gives the default). Missing files, sections and
// keys give the defaults.
#include "platform/Color.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Font.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

namespace PrivateProfile {
class Batch;
}

enum TIniVxMode : quint8 { ivmIni = 0, ivmReg = 1 };
enum TIniVxRegRoot : quint8 {
    ivrHKEY_CLASSES_ROOT = 0,
    ivrHKEY_CURRENT_USER = 1,
    ivrHKEY_LOCAL_MACHINE = 2,
    ivrHKEY_USERS = 3,
    ivrHKEY_PERFORMANCE_DATA = 4,
    ivrHKEY_CURRENT_CONFIG = 5,
    ivrHKEY_DYN_DATA = 6
};
enum TIniVxDefaultDir : quint8 { ddApplication = 0, ddWindows = 1, ddNone = 2 };
enum TIniVxFence : quint8 { fnDoubleQuote = 0, fnParenthesis = 1, fnVer11Mode = 2, fnNone = 3 };

// The storage back end. In ivmIni it reads and writes the INI file FileName through
// PrivateProfile; in ivmReg it uses the key RegKey + "\" + Section under RegRootKey of a
// QSettings store in native format (the registry on Windows; elsewhere the file
// "<config>/Orvane/registry.conf", one group per root).
class TIniReg {
public:
    explicit TIniReg(const QString& FileName);
    // Commits a batch still open (a failure is swallowed: nothing may escape a destructor).
    virtual ~TIniReg();
    TIniReg(const TIniReg&) = delete;
    TIniReg& operator=(const TIniReg&) = delete;

    TIniVxMode Mode() const { return FMode; }
    void SetMode(TIniVxMode Value);
    TIniVxRegRoot RegRootKey() const { return FRegRootKey; }
    void SetRegRootKey(TIniVxRegRoot Value) { FRegRootKey = Value; }
    QString RegKey() const { return FRegKey; }
    void SetRegKey(const QString& Value) { FRegKey = Value; }
    // The completed path of the INI file.
    const QString& FileName() const { return FFileName; }

    // The raw read: value as the service returns it (blanks and one pair of quotes removed), cut
    // to 262,143 characters.
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default);
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    // Decimal, or hexadecimal after "0x"/"$"; text that is not a 32-bit integer gives Default.
    int ReadInteger(const QString& Section, const QString& Ident, int Default);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    bool ReadBool(const QString& Section, const QString& Ident, bool Default);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);
    void ReadSection(const QString& Section, QStringList& Strings);
    void ReadSectionValues(const QString& Section, QStringList& Strings);
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident); // refusals are ignored

    // Gathers the writes of an INI file until CommitBatch, which writes them with one replace
    // (reads see them meanwhile). The registry store writes at once.
    void BeginBatch();
    // Raises EIniFileException when the file cannot be written; nothing of the batch is then.
    void CommitBatch();
    bool InBatch() const { return FBatch != nullptr; }
    // Keeps an open batch unwritten after its scope ended (reads still see it): it is written
    // with the next write or the next batch, by CommitHeld, or at the end of this object.
    void HoldBatch();
    void CommitHeld();
    bool Holding() const { return FHeld; }

    static constexpr int MaxValueLength = 262143;

private:
    [[noreturn]] void raiseWriteError() const;
    QString regGroup(const QString& Section) const;

    QString FFileName;
    TIniVxMode FMode = ivmIni;
    TIniVxRegRoot FRegRootKey = ivrHKEY_CURRENT_USER;
    QString FRegKey;
    std::unique_ptr<PrivateProfile::Batch> FBatch;
    bool FHeld = false;
    // A write while a batch is held: the held writes and this one reach the file together.
    void commitIfHeld();
};

// A window placement as stored by WriteWin: flags, show command (1 normal, 2 minimised,
// 3 maximised), maximised position, and the normal rectangle's edges (right and bottom are edges,
// not sizes).
struct TWindowPlacement {
    int Flags = 0;
    int ShowCmd = 1;
    int MaxX = -1;
    int MaxY = -1;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The five keys a font is stored under: "<item>.Name", ".Size", ".Height", ".Style" and
// ".Color". Made once for a font that is written often.
struct TFontKeys {
    explicit TFontKeys(const QString& Item);
    QString Name;
    QString Size;
    QString Height;
    QString Style;
    QString Color;
};

class TIniVx : public QObject {
    Q_OBJECT
public:
    explicit TIniVx(QObject* AOwner = nullptr);
    ~TIniVx() override;

    // A scope whose writes go to the file together: one lock, one read, one atomic replace when
    // the outermost scope ends, with the guarantees of a single write (other processes' keys
    // kept, never a torn file). Reads inside see the pending writes. Scopes nest; the outermost
    // commits. A refused commit raises EIniFileException (and leaves the file as it was); when
    // the scope ends by an exception the writes are still committed and a failure is swallowed.
    class Batch {
    public:
        explicit Batch(TIniVx& Ini);
        ~Batch() noexcept(false);
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Ends the scope now (the outermost one commits); the destructor then does nothing.
        void Commit();
        // Ends the outermost scope without writing: its writes are held (TIniReg::HoldBatch) until
        // CommitHeld, the next write or batch, or the end of the object. An inner scope commits.
        void Hold();

    private:
        TIniVx& FIni;
        int FUncaught;
        bool FDone = false;
    };
    void BeginBatch();
    void EndBatch();
    bool InBatch() const { return FBatchDepth > 0; }
    // Writes what a batch held back (see Batch::Hold); raises EIniFileException when refused.
    void CommitHeld();

    // Call after the design-time properties have been set (as a form's loader would): supplies
    // the default file name "<executable folder>/<executable base name>.INI" when none was set.
    virtual void Loaded();

    // True from construction until Fence is first assigned. Only a form designer would act on it.
    bool Ver11Flg = true;

    TIniVxDefaultDir DefaultDir() const { return FDefaultDir; }
    void SetDefaultDir(TIniVxDefaultDir Value);
    // The name exactly as last assigned; assigning completes it (a bare name goes into the
    // DefaultDir folder) and re-points the back end. No file is touched by an assignment.
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& Value);
    TIniVxFence Fence() const { return FFence; }
    void SetFence(TIniVxFence Value);
    TIniVxMode Mode() const;
    void SetMode(TIniVxMode Value);
    TIniVxRegRoot RegRootKey() const;
    void SetRegRootKey(TIniVxRegRoot Value);
    QString RegKey() const;
    void SetRegKey(const QString& Value);

    // The back end, and the completed path it works on.
    TIniReg* Ini() const { return FIni.get(); }
    QString CompletedFileName() const { return FIni->FileName(); }

    QString ReadStr(const QString& Section, const QString& Item, const QString& Default);
    void WriteStr(const QString& Section, const QString& Item, const QString& Value);
    int ReadInt(const QString& Section, const QString& Item, int Default);
    void WriteInt(const QString& Section, const QString& Item, int Value);
    bool ReadBool(const QString& Section, const QString& Item, bool Default);
    void WriteBool(const QString& Section, const QString& Item, bool Value);
    int ReadHex(const QString& Section, const QString& Item, int Default);
    void WriteHex(const QString& Section, const QString& Item, int Value);
    TColor ReadColor(const QString& Section, const QString& Item, TColor Default);
    void WriteColor(const QString& Section, const QString& Item, TColor Value);
    double ReadFloat(const QString& Section, const QString& Item, double Default);
    void WriteFloat(const QString& Section, const QString& Item, double Value);
    TDateTime ReadDateTime(const QString& Section, const QString& Item, TDateTime Default);
    void WriteDateTime(const QString& Section, const QString& Item, TDateTime Value);
    void ReadList(const QString& Section, const QString& Item, QStringList& List);
    void WriteList(const QString& Section, const QString& Item, const QStringList& Value);
    // Reads into Font; the name, size or height, style and colour come from the file where
    // present, everything else becomes a fresh font's (PixelsPerInch stays Font's).
    void ReadFont(const QString& Section, const QString& Item, TFont& Font);
    void WriteFont(const QString& Section, const QString& Item, const TFont& Value);
    void WriteFont(const QString& Section, const TFontKeys& Keys, const TFont& Value);
    // Placement keys as values; each missing key leaves its field.
    void ReadWinPlacement(const QString& Section, const QString& Item, TWindowPlacement& Placement);
    void WriteWinPlacement(const QString& Section, const QString& Item, const TWindowPlacement& Placement);

    // Windows (any QWidget-like type: x(), y(), width(), height(), move(), resize(),
    // windowState(), setWindowState(), normalGeometry(), setGeometry()). Position and size are
    // the widget's x/y and width/height.
    template <class Form> void ReadWinPos(const QString& Section, const QString& Item, Form* F) {
        const int x = ReadInt(Section, Item + QStringLiteral(".X"), F->x());
        const int y = ReadInt(Section, Item + QStringLiteral(".Y"), F->y());
        F->move(x, y);
    }
    template <class Form> void WriteWinPos(const QString& Section, const QString& Item, const Form* F) {
        WriteInt(Section, Item + QStringLiteral(".X"), F->x());
        WriteInt(Section, Item + QStringLiteral(".Y"), F->y());
    }
    template <class Form> void ReadWinSize(const QString& Section, const QString& Item, Form* F) {
        const int w = ReadInt(Section, Item + QStringLiteral(".XSize"), F->width());
        const int h = ReadInt(Section, Item + QStringLiteral(".YSize"), F->height());
        F->resize(w, h);
    }
    template <class Form> void WriteWinSize(const QString& Section, const QString& Item, const Form* F) {
        WriteInt(Section, Item + QStringLiteral(".XSize"), F->width());
        WriteInt(Section, Item + QStringLiteral(".YSize"), F->height());
    }
    template <class Form> void ReadWin(const QString& Section, const QString& Item, Form* F) {
        TWindowPlacement wp = placementOf(F);
        ReadWinPlacement(Section, Item, wp);
        const auto state = wp.ShowCmd == 3   ? Qt::WindowMaximized
                           : wp.ShowCmd == 2 ? Qt::WindowMinimized
                                             : Qt::WindowNoState;
        F->setWindowState(Qt::WindowNoState);
        F->setGeometry(QRect(QPoint(wp.Left, wp.Top), QPoint(wp.Right - 1, wp.Bottom - 1)));
        F->setWindowState(state);
    }
    template <class Form> void WriteWin(const QString& Section, const QString& Item, const Form* F) {
        WriteWinPlacement(Section, Item, placementOf(F));
    }

    void ReadSection(const QString& Section, QStringList& Strings);
    void ReadSectionValues(const QString& Section, QStringList& Strings);
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident);
    // True when the key's raw text is non-empty.
    bool Check(const QString& Section, const QString& Item);

    // The value layer on its own (also used by tools and tests).
    static QString EscapeLineBreaks(const QString& Value);
    static QString UnescapeLineBreaks(const QString& Value);
    static QString FloatToStr(double Value);
    // Strict float text (blanks around it allowed); false when it is not a number.
    static bool TryStrToFloat(const QString& Text, double& Value);

private:
    template <class Form> static TWindowPlacement placementOf(const Form* F) {
        TWindowPlacement wp;
        const auto st = F->windowState();
        wp.ShowCmd = (st & Qt::WindowMinimized) ? 2 : (st & Qt::WindowMaximized) ? 3 : 1;
        const QRect r = (st & (Qt::WindowMinimized | Qt::WindowMaximized)) && F->normalGeometry().isValid()
                            ? F->normalGeometry()
                            : QRect(F->x(), F->y(), F->width(), F->height());
        wp.Left = r.left();
        wp.Top = r.top();
        wp.Right = r.left() + r.width();
        wp.Bottom = r.top() + r.height();
        return wp;
    }
    QString wrap(const QString& Text, TIniVxFence F) const;
    QString completePath(const QString& Name) const;

    std::unique_ptr<TIniReg> FIni;
    TIniVxDefaultDir FDefaultDir = ddApplication;
    QString FFileName;
    TIniVxFence FFence = fnNone;
    int FBatchDepth = 0;
};
