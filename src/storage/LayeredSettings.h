#pragma once
// The layered settings of the main window. Several running instances of the program and several
// display configurations (monitor size and DPI) keep values of their own in one settings file;
// a value never stored for this instance or display falls back to the next more general one.
// The layering is done by section names only; a key keeps its name in every layer.
//
// For a base section B, the instance suffix I ("#A" for the second instance, empty for the first)
// and the display signature D ("#1920x1080(96)", only for display-scoped operations), a read
// looks in  B+I+D, B+"#"+D, B+I, B  (the last two only when falling through), and a write goes to
// B+I+D and, when D is not empty, also to B+"#"+D and B+I.
//
// Reading a stored integer, Boolean or colour whose text is not a number gives the caller's
// default, as if the key were absent, so a hand-edited file never stops the program. A refused
// write raises EIniFileException to the caller.
#include "platform/Color.h"
#include "platform/Edge.h"
#include "platform/Font.h"
#include "storage/IniVx.h"
#include "storage/SettingsSchema.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

// What the layered settings ask of the window that owns them. Tests give any instance and any
// display through a fake.
class ISettingsHost {
public:
    virtual ~ISettingsHost() = default;
    // 0 for the first running instance, 1..26 for the letters A..Z, 27 when all were taken.
    virtual int instanceNumber() const = 0;
    // The rectangle of the selected monitor (its size names the display layer).
    virtual QRect selectedMonitorRect() const = 0;
    // The DPI last measured for the window (QenHighDPI.DPI).
    virtual int displayDpi() const = 0;
    // The whole virtual desktop's size and the number of monitors (name the desktop layer).
    virtual QSize desktopSize() const = 0;
    virtual int monitorCount() const = 0;
};

// The window's state when it closes, as WriteClosePlacement stores it.
struct TClosePlacement {
    TSCBarEdge Edge = abeLeft;
    bool FixSize = true;  // full-edge mode: the along-edge position is not stored
    QPoint WindowPos;     // the window's top-left corner
    bool TagShown = true; // the tab window is shown: its position is stored
    QPoint TabPos;        // the tab window's top-left corner
    int CellWidth = 22;
    int CellHeight = 14;
    int MonitorNumber = 1; // 1-based selected monitor
};

class LayeredSettings {
public:
    static const QString DisplayMarker;  // "$$$Disp$$$", appended to a section by display-scoped operations
    static const QString AbsentSentinel; // "$$$Def$$$", the default of probes: "not stored"

    LayeredSettings(TIniVx& ini, const ISettingsHost& host);

    // The window that names the layers.
    const ISettingsHost& Host() const { return FHost; }

    // A scope whose writes reach the file together, with one atomic replace when the outermost
    // scope ends (see TIniVx::Batch): a refused commit raises EIniFileException; reads inside see
    // the pending writes. The layers are named once for the whole scope: the window's instance,
    // display and desktop are asked for at its first read or write, not again for every key.
    class Batch : public TIniVx::Batch {
    public:
        explicit Batch(LayeredSettings& Settings) : TIniVx::Batch(Settings.FIni), FNames(Settings) {}

    private:
        struct NamesHeld {
            LayeredSettings& S;
            explicit NamesHeld(LayeredSettings& s) : S(s) { ++S.FNamesHeld; }
            ~NamesHeld() {
                if (--S.FNamesHeld == 0) {
                    S.FNamesFresh = 0;
                }
            }
            NamesHeld(const NamesHeld&) = delete;
            NamesHeld& operator=(const NamesHeld&) = delete;
        };
        NamesHeld FNames;
    };

    // Names.
    QString InstanceSuffix() const;   // "" or "#" + the character 64 + instance number
    QString DisplaySignature() const; // "#WxH(DPI)" of the selected monitor
    QString DesktopSignature() const; // "#WxH(N)" of the virtual desktop and monitor count

    // Core operations. A section carrying DisplayMarker is display-scoped.
    QString ReadSettingStr(const QString& Section, const QString& Key, const QString& Default, bool FallThrough);
    QString ProbeSettingStr(const QString& Section, const QString& Key, const QString& Default);
    int ReadSettingInt(const QString& Section, const QString& Key, int Default);
    bool ReadSettingBool(const QString& Section, const QString& Key, bool Default);
    TColor ReadSettingColor(const QString& Section, const QString& Key, TColor Default);
    void ReadSettingFont(const QString& Section, const QString& Key, TFont& Font);
    void WriteSettingStr(const QString& Section, const QString& Key, const QString& Value);
    void WriteSettingInt(const QString& Section, const QString& Key, int Value);
    void WriteSettingBool(const QString& Section, const QString& Key, bool Value);
    void WriteSettingColor(const QString& Section, const QString& Key, TColor Value);
    void WriteSettingFont(const QString& Section, const QString& Key, const TFont& Value);

    // Display scope: the section with DisplayMarker.
    QString ReadDisplayStr(const QString& Section, const QString& Key, const QString& Default);
    QString ProbeDisplayStr(const QString& Section, const QString& Key, const QString& Default);
    int ReadDisplayInt(const QString& Section, const QString& Key, int Default);
    bool ReadDisplayBool(const QString& Section, const QString& Key, bool Default);
    void ReadDisplayFont(const QString& Section, const QString& Key, TFont& Font);
    void WriteDisplayStr(const QString& Section, const QString& Key, const QString& Value);
    void WriteDisplayInt(const QString& Section, const QString& Key, int Value);
    void WriteDisplayBool(const QString& Section, const QString& Key, bool Value);
    void WriteDisplayFont(const QString& Section, const QString& Key, const TFont& Value);

    // Desktop scope: the section + DesktopSignature, then as an instance-scoped key.
    int ReadDesktopInt(const QString& Section, const QString& Key, int Default);
    void WriteDesktopInt(const QString& Section, const QString& Key, int Value);

    // The same by schema entry, in the entry's scope. Without a default argument the schema's
    // fixed default is used (an entry whose default is the window's current value needs one).
    QString ReadStr(SettingId Id);
    QString ReadStr(SettingId Id, const QString& Default);
    int ReadInt(SettingId Id);
    int ReadInt(SettingId Id, int Default);
    bool ReadBool(SettingId Id);
    bool ReadBool(SettingId Id, bool Default);
    TColor ReadColor(SettingId Id);
    TColor ReadColor(SettingId Id, TColor Default);
    void ReadFont(SettingId Id, TFont& Font);
    // Whether anything was ever stored for this key in this display's layers (fonts: their name).
    bool ProbeDisplay(SettingId Id);
    void WriteStr(SettingId Id, const QString& Value);
    void WriteInt(SettingId Id, int Value);
    void WriteBool(SettingId Id, bool Value);
    void WriteColor(SettingId Id, TColor Value);
    void WriteFont(SettingId Id, const TFont& Value);

    // The placement written when the window closes: edge, along-edge offsets of the window and
    // the tab relative to the selected monitor, cell size, DPI, monitor size and monitor number.
    void WriteClosePlacement(const TClosePlacement& State);
    // Older files keep one colour "月金色" for Monday to Friday: when present it becomes the five
    // weekday colours of Cal (and is written in their place) and the key is removed from the
    // plain section. Returns whether it was found.
    template <class Cal> bool ConvertLegacyWeekdayColor(Cal& C);

    // Strict integer text: optional sign, decimal digits or "$" and up to eight hex digits
    // (a 32-bit pattern). nullopt for anything else, the empty text included.
    static std::optional<int> StrToIntStrict(const QString& Text);

private:
    struct Names {
        QString base;     // B: the section without the display marker
        QString instance; // I
        QString display;  // D: empty unless the section carried the marker
    };
    Names names(const QString& Section) const;
    // The sections a write of a schema entry goes to, most specific first: made once and kept
    // while the layers keep their names. Key names (and a font's five) are made once as well.
    struct Targets {
        quint64 generation = 0; // FNamesGeneration they were made for (0: never)
        int count = 0;
        QString sections[3];
    };
    const Targets& targets(const SettingDef& d);
    static const QString& keyName(SettingId Id);
    static const TFontKeys& fontKeys(SettingId Id);
    template <class WriteOne> void writeEntry(const SettingDef& d, WriteOne&& write);
    // A lookup finds a value when the result is not the sentinel.
    std::optional<QString> lookup(const QString& SectionName, const QString& Key);
    QString fontSection(const Names& n, const QString& Key);
    template <class WriteOne> void writeLayers(const QString& Section, WriteOne&& write);
    static QString display(const QString& Section) { return Section + DisplayMarker; }
    static QString desktop(const QString& Section, const LayeredSettings& self) {
        return Section + self.DesktopSignature();
    }

    // The legacy conversion without the calendar: the colour to give Monday to Friday, when the
    // legacy key was found (it is then already replaced in the file).
    std::optional<TColor> convertLegacyWeekdayColor(TColor CurrentMon);

    TIniVx& FIni;
    const ISettingsHost& FHost;

    // The signatures last formatted, with what they were formatted from: a save names the same
    // layers for every key it writes.
    struct Signature {
        QRect rect;
        int number = -1;
        QString text;
    };
    mutable Signature FDisplaySignature;
    mutable Signature FDesktopSignature;
    mutable QString FInstanceSuffix;
    mutable int FInstanceNumber = -1;
    // Open batches: while there are any, a name asked for once (its bit in FNamesFresh) stands
    // and the window is not asked again. FNamesGeneration counts the changes of the names.
    enum : unsigned { FreshInstance = 1, FreshDisplay = 2, FreshDesktop = 4 };
    int FNamesHeld = 0;
    mutable unsigned FNamesFresh = 0;
    mutable quint64 FNamesGeneration = 1;
    std::array<Targets, size_t(SettingId::Count)> FTargets;
};

template <class Cal> bool LayeredSettings::ConvertLegacyWeekdayColor(Cal& C) {
    const std::optional<TColor> c = convertLegacyWeekdayColor(C.ColorMon());
    if (!c) {
        return false;
    }
    C.SetColorMon(*c);
    C.SetColorTue(*c);
    C.SetColorWed(*c);
    C.SetColorThu(*c);
    C.SetColorFri(*c);
    return true;
}
