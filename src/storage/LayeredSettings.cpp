/*
 * Stores and reads settings in layers, where one value may live in several INI sections that
 * differ by program instance and by display. A section name is built from a base, an instance
 * suffix such as "#B" and, when the name carries the display marker, a display signature. Reads
 * try the most specific section first and fall back towards the plain base, while writes fill the
 * specific layers together inside one batch. Calls by SettingId take section, key, type, scope and
 * default from the schema and cache the section names they write to. Those cached names are
 * rebuilt when a generation counter, raised by each change of suffix or signature, has moved on.
 */
#include "storage/LayeredSettings.h"

#include "storage/IniVx.h"

#include <exception>
#include <vector>

namespace {

const QString kSettings = QString::fromUtf16(SettingsSchema::SettingsSection);

} // namespace

// Placed inside a section name to ask for the display layers. names() strips it again, so it is
// not part of the section names handed to the accessor.
const QString LayeredSettings::DisplayMarker = QStringLiteral("$$$Disp$$$");
// Passed as the default of a read to tell an absent key from a stored one. A stored value with
// exactly this text therefore counts as absent.
const QString LayeredSettings::AbsentSentinel = QStringLiteral("$$$Def$$$");

// The accessor is a QObject and is held by reference, so it must outlive this object. Nothing is
// read here; suffix and signatures are worked out on first use.
LayeredSettings::LayeredSettings(TIniVx& ini, const ISettingsHost& host) : FIni(ini), FHost(host) {}

// ---- names -----------------------------------------------------------------------------------

QString LayeredSettings::InstanceSuffix() const {
    // While names are held, the host is asked once and later calls return the remembered suffix,
    // so the sections built during one hold agree with each other.
    if (FNamesHeld > 0 && (FNamesFresh & FreshInstance)) {
        return FInstanceSuffix;
    }
    const int tag = FHost.instanceNumber();
    // The text is rebuilt only when the number changes. Raising the generation makes targets()
    // discard the section names it built with the old suffix.
    if (tag != FInstanceNumber) {
        FInstanceNumber = tag;
        // 1..26 give "A".."Z"; 27, when all letters are taken, gives "[".
        FInstanceSuffix = tag <= 0 ? QString() : QStringLiteral("#") + QChar(char16_t(64 + tag));
        ++FNamesGeneration;
    }
    // The fresh mark is set only during a hold; outside one, the next call asks the host again.
    if (FNamesHeld > 0) {
        FNamesFresh |= FreshInstance;
    }
    return FInstanceSuffix;
}

namespace {

// For example 1920, 1080 and 96 give "#1920x1080(96)". This text becomes part of stored section
// names, so changing its format would leave values already saved under the old names unfound.
QString signature(int w, int h, int n) {
    return QStringLiteral("#%1x%2(%3)").arg(w).arg(h).arg(n);
}

} // namespace

// Names the selected monitor by size and DPI, so settings follow that combination and not a
// particular monitor. Works like InstanceSuffix(): remembered during a hold, otherwise checked
// against the host on each call.
QString LayeredSettings::DisplaySignature() const {
    Signature& c = FDisplaySignature;
    if (FNamesHeld > 0 && (FNamesFresh & FreshDisplay)) {
        return c.text;
    }
    const QRect m = FHost.selectedMonitorRect();
    const int dpi = FHost.displayDpi();
    // Only the size is compared, because the position does not appear in the text: moving a
    // monitor within the desktop keeps the signature and the cached sections. The empty text
    // covers the first call.
    if (c.text.isEmpty() || c.rect.size() != m.size() || c.number != dpi) {
        c = {m, dpi, signature(m.width(), m.height(), dpi)};
        ++FNamesGeneration;
    }
    if (FNamesHeld > 0) {
        FNamesFresh |= FreshDisplay;
    }
    return c.text;
}

// Same scheme as DisplaySignature(), but made from the whole desktop's size and the number of
// monitors: two monitors on a 3840 by 1080 desktop give "#3840x1080(2)".
QString LayeredSettings::DesktopSignature() const {
    Signature& c = FDesktopSignature;
    if (FNamesHeld > 0 && (FNamesFresh & FreshDesktop)) {
        return c.text;
    }
    const QSize d = FHost.desktopSize();
    const int n = FHost.monitorCount();
    if (c.text.isEmpty() || c.rect.size() != d || c.number != n) {
        c = {QRect(QPoint(), d), n, signature(d.width(), d.height(), n)};
        ++FNamesGeneration;
    }
    if (FNamesHeld > 0) {
        FNamesFresh |= FreshDesktop;
    }
    return c.text;
}

// Splits a section name into the parts that readers and writers join again. The display part stays
// empty unless the marker was present, and an empty display part is what tells the writers to fill
// a single layer.
LayeredSettings::Names LayeredSettings::names(const QString& Section) const {
    Names n;
    n.base = Section;
    n.base.remove(DisplayMarker);
    if (n.base != Section) {
        n.display = DisplaySignature();
    }
    n.instance = InstanceSuffix();
    return n;
}

// Returns nullopt for an absent key, so a caller can go on to the next layer without mistaking
// some legitimate value for a missing one.
std::optional<QString> LayeredSettings::lookup(const QString& SectionName, const QString& Key) {
    QString v = FIni.ReadStr(SectionName, Key, AbsentSentinel);
    if (v == AbsentSentinel) {
        return std::nullopt;
    }
    return v;
}

// ---- conversions -----------------------------------------------------------------------------

std::optional<int> LayeredSettings::StrToIntStrict(const QString& Text) {
    // Accepts an optional sign followed by decimal digits, or by "$" and hex digits. Blanks, a
    // "0x" prefix and trailing characters are refused, so "$10" gives 16 while "0x10" and "16 "
    // give nullopt.
    QStringView t(Text);
    bool negative = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    if (t.isEmpty()) {
        return std::nullopt;
    }
    qint64 value = 0;
    if (t.front() == u'$') {
        // Hexadecimal: up to eight digits, taken as the bits of a 32-bit integer.
        t = t.mid(1);
        // Eight digits fill the 32 bits exactly, so the shift below cannot push any out.
        if (t.isEmpty() || t.size() > 8) {
            return std::nullopt;
        }
        quint32 bits = 0;
        for (QChar c : t) {
            const int d = c.isDigit()                                    ? c.unicode() - u'0'
                          : (c.toLower() >= u'a' && c.toLower() <= u'f') ? c.toLower().unicode() - u'a' + 10
                                                                         : -1;
            // The second test turns away non-ASCII digits, which isDigit() accepts and for which
            // the subtraction above gives a meaningless number.
            if (d < 0 || c.unicode() > 0x7f) {
                return std::nullopt;
            }
            bits = (bits << 4) | quint32(d);
        }
        // The top bit becomes the sign: "$FFFFFFFF" gives -1 and "$7FFFFFFF" gives 2147483647.
        value = static_cast<qint32>(bits);
    } else {
        // Ten digits are enough for any 32-bit value and keep the 64-bit sum far from overflow.
        // Leading zeros count too, so an eleven-character "00000000001" is refused.
        if (t.size() > 10) {
            return std::nullopt;
        }
        for (QChar c : t) {
            if (c.unicode() < u'0' || c.unicode() > u'9') {
                return std::nullopt;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
    }
    if (negative) {
        value = -value;
    }
    // Checked after the sign is applied, so "-2147483648" passes and "2147483648" does not.
    // "-$80000000" is refused as well, since negating the lowest value leaves the range.
    if (value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// ---- core reads ------------------------------------------------------------------------------

QString LayeredSettings::ReadSettingStr(const QString& Section, const QString& Key, const QString& Default,
                                        bool FallThrough) {
    // With base "S", suffix "#B" and signature "#1920x1080(96)" the order is "S#B#1920x1080(96)",
    // "S##1920x1080(96)", "S#B", "S". The first section that has the key wins, whatever its text
    // is.
    const Names n = names(Section);
    if (auto v = lookup(n.base + n.instance + n.display, Key)) {
        return *v;
    }
    // The doubled "#" marks the layer shared by all instances on this display: an instance with no
    // value of its own finds what another one last wrote there.
    if (auto v = lookup(n.base + QStringLiteral("#") + n.display, Key)) {
        return *v;
    }
    // Without fall-through only the two layers above count, which lets a probe learn whether a
    // value exists for the current display.
    if (!FallThrough) {
        return Default;
    }
    if (auto v = lookup(n.base + n.instance, Key)) {
        return *v;
    }
    // The base is the last layer, so the caller's default can go straight to the accessor.
    return FIni.ReadStr(n.base, Key, Default);
}

QString LayeredSettings::ProbeSettingStr(const QString& Section, const QString& Key, const QString& Default) {
    return ReadSettingStr(Section, Key, Default, false);
}

int LayeredSettings::ReadSettingInt(const QString& Section, const QString& Key, int Default) {
    // Read as text with the sentinel as default, so that an absent key and an unreadable number
    // both end in Default. Bad text in a specific layer does not send the search on to a more
    // general one.
    const QString t = ReadSettingStr(Section, Key, AbsentSentinel, true);
    if (t == AbsentSentinel) {
        return Default;
    }
    // A stored text that is no integer counts as absent: a hand-edited file must not stop the
    // program from starting.
    return StrToIntStrict(t).value_or(Default);
}

bool LayeredSettings::ReadSettingBool(const QString& Section, const QString& Key, bool Default) {
    const QString t = ReadSettingStr(Section, Key, AbsentSentinel, true);
    if (t == AbsentSentinel) {
        return Default;
    }
    // Any non-zero integer is true, so "-1" counts as true. Words such as "true" are not integers
    // and give Default.
    const std::optional<int> v = StrToIntStrict(t);
    return v ? *v != 0 : Default;
}

TColor LayeredSettings::ReadSettingColor(const QString& Section, const QString& Key, TColor Default) {
    const QString t = ReadSettingStr(Section, Key, AbsentSentinel, true);
    if (t == AbsentSentinel) {
        return Default;
    }
    // The accessor writes "0x" and eight hex digits; the first two characters are skipped
    // whatever they are.
    const std::optional<int> v = StrToIntStrict(QStringLiteral("$") + t.mid(2, 8));
    return v ? static_cast<TColor>(static_cast<quint32>(*v)) : Default;
}

// Chooses one section for the whole font by looking for its ".Name" key, so that name, size, style
// and colour are not mixed from different layers. Uses the same order as ReadSettingStr() and ends
// at the base even when no name is stored there.
QString LayeredSettings::fontSection(const Names& n, const QString& Key) {
    const QString nameKey = Key + QStringLiteral(".Name");
    const QString candidates[] = {n.base + n.instance + n.display, n.base + QStringLiteral("#") + n.display,
                                  n.base + n.instance};
    for (const QString& section : candidates) {
        if (lookup(section, nameKey)) {
            return section;
        }
    }
    return n.base;
}

void LayeredSettings::ReadSettingFont(const QString& Section, const QString& Key, TFont& Font) {
    const QString section = fontSection(names(Section), Key);
    // The read goes into a copy because it can throw partway, for instance on a colour text that
    // is not hexadecimal; Font is assigned only after everything succeeded.
    TFont copy = Font;
    try {
        FIni.ReadFont(section, Key, copy);
    } catch (const std::exception&) {
        // A font that cannot be read keeps what it had.
        return;
    }
    Font = copy;
}

// ---- core writes -----------------------------------------------------------------------------

template <class WriteOne> void LayeredSettings::writeLayers(const QString& Section, WriteOne&& write) {
    // Writes one value to every layer it belongs in, calling write once per section name. WriteOne
    // picks the accessor method, so all types share the same layering.
    const Names n = names(Section);
    // The layers of one value (and the keys of a font) reach the file together.
    Batch batch(*this);
    write(n.base + n.instance + n.display);
    // The two extra layers serve later reads: the shared one helps another instance on the same
    // display, and the instance one holds the latest value for when the display signature changes.
    // Without a display part the single write above already went to the instance section.
    if (!n.display.isEmpty()) {
        write(n.base + QStringLiteral("#") + n.display);
        write(n.base + n.instance);
    }
    batch.Commit();
}

void LayeredSettings::WriteSettingStr(const QString& Section, const QString& Key, const QString& Value) {
    writeLayers(Section, [&](const QString& s) { FIni.WriteStr(s, Key, Value); });
}

void LayeredSettings::WriteSettingInt(const QString& Section, const QString& Key, int Value) {
    writeLayers(Section, [&](const QString& s) { FIni.WriteInt(s, Key, Value); });
}

void LayeredSettings::WriteSettingBool(const QString& Section, const QString& Key, bool Value) {
    writeLayers(Section, [&](const QString& s) { FIni.WriteBool(s, Key, Value); });
}

void LayeredSettings::WriteSettingColor(const QString& Section, const QString& Key, TColor Value) {
    writeLayers(Section, [&](const QString& s) { FIni.WriteColor(s, Key, Value); });
}

void LayeredSettings::WriteSettingFont(const QString& Section, const QString& Key, const TFont& Value) {
    writeLayers(Section, [&](const QString& s) { FIni.WriteFont(s, Key, Value); });
}

// ---- scoped wrappers -------------------------------------------------------------------------

QString LayeredSettings::ReadDisplayStr(const QString& Section, const QString& Key, const QString& Default) {
    return ReadSettingStr(display(Section), Key, Default, true);
}
// Unlike ReadDisplayStr(), this stops before the layers that are not tied to the display and
// returns Default there.
QString LayeredSettings::ProbeDisplayStr(const QString& Section, const QString& Key, const QString& Default) {
    return ProbeSettingStr(display(Section), Key, Default);
}
int LayeredSettings::ReadDisplayInt(const QString& Section, const QString& Key, int Default) {
    return ReadSettingInt(display(Section), Key, Default);
}
bool LayeredSettings::ReadDisplayBool(const QString& Section, const QString& Key, bool Default) {
    return ReadSettingBool(display(Section), Key, Default);
}
void LayeredSettings::ReadDisplayFont(const QString& Section, const QString& Key, TFont& Font) {
    ReadSettingFont(display(Section), Key, Font);
}
void LayeredSettings::WriteDisplayStr(const QString& Section, const QString& Key, const QString& Value) {
    WriteSettingStr(display(Section), Key, Value);
}
void LayeredSettings::WriteDisplayInt(const QString& Section, const QString& Key, int Value) {
    WriteSettingInt(display(Section), Key, Value);
}
void LayeredSettings::WriteDisplayBool(const QString& Section, const QString& Key, bool Value) {
    WriteSettingBool(display(Section), Key, Value);
}
void LayeredSettings::WriteDisplayFont(const QString& Section, const QString& Key, const TFont& Value) {
    WriteSettingFont(display(Section), Key, Value);
}
int LayeredSettings::ReadDesktopInt(const QString& Section, const QString& Key, int Default) {
    return ReadSettingInt(desktop(Section, *this), Key, Default);
}
void LayeredSettings::WriteDesktopInt(const QString& Section, const QString& Key, int Value) {
    WriteSettingInt(desktop(Section, *this), Key, Value);
}

// ---- by schema entry -------------------------------------------------------------------------

namespace {

// Looks up the schema entry and asserts its type. Q_ASSERT_X vanishes in release builds, where a
// mismatch would pass unnoticed, so callers must use the method that fits the entry.
const SettingDef& checked(SettingId id, SettingType type) {
    const SettingDef& d = SettingsSchema::def(id);
    Q_ASSERT_X(d.type == type, "LayeredSettings", "a key read or written as another type than its schema entry");
    return d;
}

// Only for entries whose default is a constant; for the others use the overload that takes
// Default. If the entry holds another type, the result is T{}: 0, false or a null pointer.
template <class T> T fixedDefault(const SettingDef& d) {
    Q_ASSERT_X(d.hasFixedDefault(), "LayeredSettings", "this key's default is the window's current value");
    if (const auto* v = std::get_if<T>(&d.fixedDefault)) {
        return *v;
    }
    return T{};
}

} // namespace

QString LayeredSettings::ReadStr(SettingId Id) {
    const SettingDef& d = checked(Id, SettingType::Str);
    const char16_t* def = fixedDefault<const char16_t*>(d);
    // A null default pointer becomes an empty string.
    return ReadStr(Id, def != nullptr ? QString::fromUtf16(def) : QString());
}

QString LayeredSettings::ReadStr(SettingId Id, const QString& Default) {
    const SettingDef& d = checked(Id, SettingType::Str);
    // The scope decides how the section name is extended before the layered read; instance scope
    // uses the name as it stands.
    switch (d.scope) {
    case SettingScope::Display:
        return ReadDisplayStr(d.sectionName(), d.keyName(), Default);
    case SettingScope::Desktop:
        return ReadSettingStr(desktop(d.sectionName(), *this), d.keyName(), Default, true);
    case SettingScope::Instance:
        break;
    }
    return ReadSettingStr(d.sectionName(), d.keyName(), Default, true);
}

int LayeredSettings::ReadInt(SettingId Id) {
    return ReadInt(Id, fixedDefault<int>(checked(Id, SettingType::Int)));
}

int LayeredSettings::ReadInt(SettingId Id, int Default) {
    const SettingDef& d = checked(Id, SettingType::Int);
    switch (d.scope) {
    case SettingScope::Display:
        return ReadDisplayInt(d.sectionName(), d.keyName(), Default);
    case SettingScope::Desktop:
        return ReadDesktopInt(d.sectionName(), d.keyName(), Default);
    case SettingScope::Instance:
        break;
    }
    return ReadSettingInt(d.sectionName(), d.keyName(), Default);
}

bool LayeredSettings::ReadBool(SettingId Id) {
    return ReadBool(Id, fixedDefault<bool>(checked(Id, SettingType::Bool)));
}

bool LayeredSettings::ReadBool(SettingId Id, bool Default) {
    const SettingDef& d = checked(Id, SettingType::Bool);
    if (d.scope == SettingScope::Display) {
        return ReadDisplayBool(d.sectionName(), d.keyName(), Default);
    }
    return ReadSettingBool(d.sectionName(), d.keyName(), Default);
}

TColor LayeredSettings::ReadColor(SettingId Id) {
    // The schema keeps a colour default as an int, hence the cast.
    return ReadColor(Id, static_cast<TColor>(fixedDefault<int>(checked(Id, SettingType::Color))));
}

TColor LayeredSettings::ReadColor(SettingId Id, TColor Default) {
    // Colours are instance-scoped only.
    const SettingDef& d = checked(Id, SettingType::Color);
    return ReadSettingColor(d.sectionName(), d.keyName(), Default);
}

void LayeredSettings::ReadFont(SettingId Id, TFont& Font) {
    const SettingDef& d = checked(Id, SettingType::Font);
    if (d.scope == SettingScope::Display) {
        ReadDisplayFont(d.sectionName(), d.keyName(), Font);
    } else {
        ReadSettingFont(d.sectionName(), d.keyName(), Font);
    }
}

bool LayeredSettings::ProbeDisplay(SettingId Id) {
    const SettingDef& d = SettingsSchema::def(Id);
    // A font has no value under its bare key, so its ".Name" key stands for the whole font, as in
    // fontSection().
    const QString key = d.type == SettingType::Font ? d.keyName() + QStringLiteral(".Name") : d.keyName();
    return ProbeDisplayStr(d.sectionName(), key, AbsentSentinel) != AbsentSentinel;
}

namespace {

// The section a schema entry is written to: display-scoped ones carry the marker, the
// desktop-scoped one the desktop signature. Colours are written to the plain section.
QString scopedSection(const SettingDef& d, SettingScope scope, const QString& desktopSignature) {
    switch (scope) {
    case SettingScope::Display:
        return d.sectionName() + LayeredSettings::DisplayMarker;
    case SettingScope::Desktop:
        return d.sectionName() + desktopSignature;
    case SettingScope::Instance:
        break;
    }
    return d.sectionName();
}

// Forces colours to instance scope so that writes land where ReadColor() looks, since it ignores
// the entry's scope.
SettingScope writeScope(const SettingDef& d) {
    return d.type == SettingType::Color ? SettingScope::Instance : d.scope;
}

} // namespace

const QString& LayeredSettings::keyName(SettingId Id) {
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid. Slots are filled by id, which makes the order of the schema list irrelevant
    // here.
    static const std::array<QString, size_t(SettingId::Count)> names = [] {
        std::array<QString, size_t(SettingId::Count)> a;
        for (const SettingDef& d : SettingsSchema::all()) {
            a[size_t(d.id)] = d.keyName();
        }
        return a;
    }();
    return names[size_t(Id)];
}

const TFontKeys& LayeredSettings::fontKeys(SettingId Id) {
    // Filled by position but read by id, so SettingsSchema::all() must list one entry per
    // SettingId in the order of the enum.
    static const std::vector<TFontKeys> keys = [] {
        std::vector<TFontKeys> v;
        v.reserve(size_t(SettingId::Count));
        for (const SettingDef& d : SettingsSchema::all()) {
            // Entries that are not fonts still get a slot, made from an empty name, to keep the
            // later positions in step.
            v.emplace_back(d.type == SettingType::Font ? keyName(d.id) : QString());
        }
        return v;
    }();
    return keys[size_t(Id)];
}

const LayeredSettings::Targets& LayeredSettings::targets(const SettingDef& d) {
    // The names this entry's sections are made of are asked for first: a change of any of them
    // makes every entry's sections anew.
    const SettingScope scope = writeScope(d);
    // Called for its side effect: if the instance number has changed, it raises FNamesGeneration
    // before the comparison below.
    InstanceSuffix();
    if (scope == SettingScope::Display) {
        DisplaySignature();
    } else if (scope == SettingScope::Desktop) {
        DesktopSignature();
    }
    // The reference points into FTargets, and a later call for the same entry may rewrite what it
    // refers to.
    Targets& t = FTargets[size_t(d.id)];
    if (t.generation != FNamesGeneration) {
        // A desktop-scoped section gets its signature as part of the base, so section "S" on
        // instance "#B" gives the single target "S#3840x1080(2)#B". A display-scoped one gets the
        // marker, which names() turns into the three layers that writeLayers() also fills.
        const Names n = names(scopedSection(d, scope, scope == SettingScope::Desktop ? DesktopSignature() : QString()));
        t.sections[0] = n.base + n.instance + n.display;
        t.count = 1;
        if (!n.display.isEmpty()) {
            t.sections[1] = n.base + QStringLiteral("#") + n.display;
            t.sections[2] = n.base + n.instance;
            t.count = 3;
        }
        // Stored last, so that the mark matches the names just used. The generation is shared by
        // all entries, but each rebuilds its sections only when it is next written.
        t.generation = FNamesGeneration;
    }
    return t;
}

// Does for schema entries what writeLayers() does for free section names, but with the cached
// sections, so repeated writes need not join the strings again.
template <class WriteOne> void LayeredSettings::writeEntry(const SettingDef& d, WriteOne&& write) {
    // The layers of one value (and the keys of a font) reach the file together.
    Batch batch(*this);
    const Targets& t = targets(d);
    // Only the first count sections are valid; the others may be empty or left from an earlier
    // build.
    for (int i = 0; i < t.count; ++i) {
        write(t.sections[i]);
    }
    batch.Commit();
}

void LayeredSettings::WriteStr(SettingId Id, const QString& Value) {
    const SettingDef& d = checked(Id, SettingType::Str);
    writeEntry(d, [&](const QString& s) { FIni.WriteStr(s, keyName(Id), Value); });
}

void LayeredSettings::WriteInt(SettingId Id, int Value) {
    const SettingDef& d = checked(Id, SettingType::Int);
    writeEntry(d, [&](const QString& s) { FIni.WriteInt(s, keyName(Id), Value); });
}

void LayeredSettings::WriteBool(SettingId Id, bool Value) {
    const SettingDef& d = checked(Id, SettingType::Bool);
    writeEntry(d, [&](const QString& s) { FIni.WriteBool(s, keyName(Id), Value); });
}

void LayeredSettings::WriteColor(SettingId Id, TColor Value) {
    const SettingDef& d = checked(Id, SettingType::Color);
    writeEntry(d, [&](const QString& s) { FIni.WriteColor(s, keyName(Id), Value); });
}

void LayeredSettings::WriteFont(SettingId Id, const TFont& Value) {
    const SettingDef& d = checked(Id, SettingType::Font);
    // The five key names come ready made from fontKeys(), so they are not joined anew for each
    // layer.
    writeEntry(d, [&](const QString& s) { FIni.WriteFont(s, fontKeys(Id), Value); });
}

// ---- what the window stores ------------------------------------------------------------------

void LayeredSettings::WriteClosePlacement(const TClosePlacement& State) {
    using Id = SettingId;
    // Each write below opens a batch of its own; this outer one gathers them, so that edge,
    // offsets and monitor data are stored as one consistent set.
    Batch batch(*this);
    const QRect monitor = FHost.selectedMonitorRect();
    const bool vertical = IsVerticalEdge(State.Edge);
    WriteStr(Id::Edge, edgeName(State.Edge));
    // Both keys of a pair hold the same along-edge offset, so that a later change between a
    // vertical and a horizontal edge keeps it.
    const auto writePair = [&](Id x, Id y, QPoint pos) {
        // The offset is measured from the monitor's own corner, not from the desktop's. On a
        // vertical edge, a window at y 300 on a monitor whose top is 100 stores 200 under both
        // keys.
        const int offset = vertical ? pos.y() - monitor.top() : pos.x() - monitor.left();
        WriteInt(vertical ? y : x, offset);
        WriteInt(vertical ? x : y, offset);
    };
    // With FixSize set, the position stored earlier stays as it is; the same holds below for the
    // tab position while the tag is not shown.
    if (!State.FixSize) {
        writePair(Id::PositionX, Id::PositionY, State.WindowPos);
    }
    if (State.TagShown) {
        writePair(Id::TabX, Id::TabY, State.TabPos);
    }
    WriteInt(Id::CellWidth, State.CellWidth);
    WriteInt(Id::CellHeight, State.CellHeight);
    WriteInt(Id::Dpi, FHost.displayDpi());
    // Despite the key names, these two hold the selected monitor's size, the one the offsets above
    // refer to.
    WriteInt(Id::DesktopWidth, monitor.width());
    WriteInt(Id::DesktopHeight, monitor.height());
    WriteInt(Id::MonitorNumber, State.MonitorNumber);
    batch.Commit();
}

// Replaces the one old weekday colour by five separate ones, Monday to Friday. Returns the colour
// so the caller can apply it, or nullopt when the old key is absent or empty, in which case
// nothing is written.
std::optional<TColor> LayeredSettings::convertLegacyWeekdayColor(TColor CurrentMon) {
    const SettingDef& legacy = SettingsSchema::def(SettingId::LegacyWeekdayColor);
    if (ReadSettingStr(legacy.sectionName(), legacy.keyName(), QString(), true).isEmpty()) {
        return std::nullopt;
    }
    // Must be read before the key is deleted below. A text that is not a valid colour gives
    // CurrentMon, which is then written to all five days.
    const TColor c = ReadSettingColor(legacy.sectionName(), legacy.keyName(), CurrentMon);
    Batch batch(*this);
    FIni.DeleteKey(kSettings, legacy.keyName());
    for (SettingId id :
         {SettingId::ColorMon, SettingId::ColorTue, SettingId::ColorWed, SettingId::ColorThu, SettingId::ColorFri}) {
        WriteColor(id, c);
    }
    batch.Commit();
    return c;
}
