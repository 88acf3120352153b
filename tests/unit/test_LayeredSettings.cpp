// Layered settings: section names, lookup and write orders, conversions, the schema, the calendar
// appearance and the close placement, driven through a fake window with any instance and display.
#include "LayeredSettingsFakeHost.h"
#include "calendar/CALSetting.h"
#include "platform/PrivateProfile.h"
#include "storage/CalendarLook.h"
#include "storage/IniVx.h"
#include "storage/LayeredSettings.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString S = QStringLiteral("設定");
const QString F = QStringLiteral("フォント");
const QString Sentinel = LayeredSettings::AbsentSentinel;

// A settings file in a temporary folder (a copy of a fixture, or none), the accessor the main
// window configures, and a fake window.
struct SettingsFile {
    QTemporaryDir dir;
    QString path;
    TIniVx ini;
    FakeSettingsHost host;
    LayeredSettings layered{ini, host};

    explicit SettingsFile(const QString& fixture = QString()) {
        path = dir.filePath(QStringLiteral("orvane.INI"));
        if (!fixture.isEmpty()) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(ORVANE_FIXTURES "/settings/") + fixture, path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        ini.SetFence(fnDoubleQuote);
        ini.SetFileName(path);
    }

    // The raw text of the file, whatever its encoding, as lines.
    QStringList lines() const { return fileLines(path); }

    static QStringList fileLines(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QByteArray bytes = f.readAll();
        auto encoding = QStringConverter::Utf8;
        if (bytes.startsWith("\xFF\xFE")) {
            encoding = QStringConverter::Utf16LE;
        }
        QStringDecoder decode(encoding);
        QString text = decode(bytes);
        if (text.startsWith(QChar(0xFEFF))) {
            text.remove(0, 1);
        }
        QStringList out = text.split(QStringLiteral("\r\n"));
        if (!out.isEmpty() && out.last().isEmpty()) {
            out.removeLast();
        }
        return out;
    }

    QStringList sections() const { return PrivateProfile::sectionNames(path); }
    QString raw(const QString& section, const QString& key) const {
        return PrivateProfile::readString(path, section, key, Sentinel);
    }
};

// The calendar as the window holds it at its first show: built with its defaults, the months and
// the title format loaded with their defaults, the fonts sized from the cell height.
std::unique_ptr<TCALSetting> firstShowCalendar() {
    auto cal = std::make_unique<TCALSetting>();
    cal->SetMonths(6);
    cal->SetFormatYM(QStringLiteral("yyyy/mm(ge)"));
    cal->Changed();
    return cal;
}

// The look saved at the first show: the calendar's values and the window's defaults.
CalendarLook firstShowLook(const TCALSetting& cal) {
    CalendarLook w;
    w.readFrom(cal);
    w.AlphaBlendValue = 200;
    w.ResponseTime = 500;
    w.Color = clBlack;
    w.HotKey = QStringLiteral("Ctrl+Q");
    w.FontTAG.Name = QStringLiteral("Tahoma");
    w.FontTAG.Height = -11;
    w.FontTAG.Color = clWhite;
    w.FormatTAG = QStringLiteral("(ge)yyyy/mm/dd(ddd) hh:nn:ss");
    return w;
}

TClosePlacement leftEdgeClose() {
    TClosePlacement c;
    c.Edge = abeLeft;
    c.FixSize = true;
    c.WindowPos = QPoint(-288, 0);
    c.TagShown = true;
    c.TabPos = QPoint(0, 300);
    c.CellWidth = 22;
    c.CellHeight = 14;
    c.MonitorNumber = 1;
    return c;
}

// ---- names -----------------------------------------------------------------------------------

TEST(LayeredSettingsNames, InstanceSuffixDisplayAndDesktopSignatures) {
    SettingsFile f;
    const struct {
        int tag;
        const char16_t* suffix;
    } cases[] = {{0, u""}, {-1, u""}, {1, u"#A"}, {2, u"#B"}, {26, u"#Z"}, {27, u"#["}};
    for (const auto& c : cases) {
        f.host.instance = c.tag;
        EXPECT_EQ(f.layered.InstanceSuffix(), QString::fromUtf16(c.suffix)) << c.tag;
    }
    f.host.monitor = QRect(1920, 0, 2560, 1440);
    f.host.dpi = 144;
    EXPECT_EQ(f.layered.DisplaySignature(), QStringLiteral("#2560x1440(144)"));
    f.host.desktop = QSize(4480, 1440);
    f.host.monitors = 2;
    EXPECT_EQ(f.layered.DesktopSignature(), QStringLiteral("#4480x1440(2)"));
}

TEST(LayeredSettingsSchema, TableIsInIdOrderWithUniqueKeys) {
    QSet<QString> seen;
    int index = 0;
    for (const SettingDef& d : SettingsSchema::all()) {
        EXPECT_EQ(static_cast<int>(d.id), index++);
        const QString full = d.sectionName() + QLatin1Char('/') + d.keyName();
        EXPECT_FALSE(seen.contains(full)) << full.toStdString();
        seen.insert(full);
        // Colours have no display scope; fonts live in the font section.
        EXPECT_FALSE(d.type == SettingType::Color && d.scope != SettingScope::Instance) << full.toStdString();
        EXPECT_EQ(d.type == SettingType::Font, d.sectionName() == F) << full.toStdString();
    }
    EXPECT_EQ(index, static_cast<int>(SettingId::Count));
}

// ---- empty file, first show and close ----------------------------------------------------------

TEST(LayeredSettingsFile, EmptyFileFirstInstanceReadsDefaults) {
    SettingsFile f;
    for (const SettingDef& d : SettingsSchema::all()) {
        const std::string name = d.keyName().toStdString();
        switch (d.type) {
        case SettingType::Str:
            EXPECT_EQ(f.layered.ReadStr(d.id, QStringLiteral("dflt")), QStringLiteral("dflt")) << name;
            if (d.hasFixedDefault()) {
                EXPECT_EQ(f.layered.ReadStr(d.id), QString::fromUtf16(std::get<const char16_t*>(d.fixedDefault)));
            }
            break;
        case SettingType::Int:
            EXPECT_EQ(f.layered.ReadInt(d.id, -4711), -4711) << name;
            if (d.hasFixedDefault()) {
                EXPECT_EQ(f.layered.ReadInt(d.id), std::get<int>(d.fixedDefault)) << name;
            }
            break;
        case SettingType::Bool:
            EXPECT_TRUE(f.layered.ReadBool(d.id, true)) << name;
            EXPECT_FALSE(f.layered.ReadBool(d.id, false)) << name;
            break;
        case SettingType::Color:
            EXPECT_EQ(f.layered.ReadColor(d.id, clHighlight), clHighlight) << name;
            break;
        case SettingType::Font: {
            TFont font;
            font.Name = QStringLiteral("Keep");
            font.Height = -17;
            const TFont before = font;
            f.layered.ReadFont(d.id, font);
            EXPECT_EQ(font, before) << name;
            EXPECT_FALSE(f.layered.ProbeDisplay(d.id)) << name;
            break;
        }
        }
    }
    EXPECT_FALSE(QFile::exists(f.path)) << "reading must not create the file";
}

TEST(LayeredSettingsFile, FirstShowAndCloseWriteExactlyTheGoldenFile) {
    SettingsFile f;
    const auto cal = firstShowCalendar();

    // First show: nothing stored for this display yet, so the whole appearance is written.
    ASSERT_FALSE(f.layered.ProbeDisplay(SettingId::CellWidth));
    const quint64 replaces = PrivateProfile::replaceCount();
    firstShowLook(*cal).save(f.layered);
    EXPECT_TRUE(f.layered.ProbeDisplay(SettingId::CellWidth));
    // Close.
    f.layered.WriteClosePlacement(leftEdgeClose());
    // Each of the two is one replace of the file.
    EXPECT_EQ(PrivateProfile::replaceCount(), replaces + 2);

    const QStringList expected =
        SettingsFile::fileLines(QStringLiteral(ORVANE_FIXTURES "/settings/first_show_close.ini"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(f.lines().join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // Reading it back as the first instance gives what was written.
    EXPECT_EQ(f.layered.ReadInt(SettingId::Months), 6);
    EXPECT_EQ(f.layered.ReadInt(SettingId::MonitorNumber, 9), 1);
    EXPECT_EQ(f.layered.ReadStr(SettingId::Edge), QStringLiteral("abeLeft"));
    EXPECT_EQ(f.layered.ReadColor(SettingId::ColorShadow, 0), clHighlight);
    TFont ym;
    f.layered.ReadFont(SettingId::FontYM, ym);
    EXPECT_EQ(ym.Name, QStringLiteral("ＭＳ Ｐ明朝"));
    EXPECT_EQ(ym.Height, 13);
    EXPECT_TRUE(ym.bold());

    // Saved again unchanged, nothing is written.
    firstShowLook(*cal).save(f.layered);
    f.layered.WriteClosePlacement(leftEdgeClose());
    EXPECT_EQ(PrivateProfile::replaceCount(), replaces + 2);
}

TEST(LayeredSettingsFile, SecondInstanceSharesTheDisplayLayerButNeverWritesThePlainSection) {
    SettingsFile f(QStringLiteral("first_show_close.ini"));
    f.host.instance = 1; // letter A, same display

    // Display-scoped keys come from the shared display layer, instance-scoped ones from the plain
    // section.
    EXPECT_EQ(f.layered.ReadInt(SettingId::CellWidth, 0), 22);
    EXPECT_EQ(f.layered.ReadInt(SettingId::AlphaBlendValue), 200);
    EXPECT_EQ(f.layered.ReadStr(SettingId::HotKey), QStringLiteral("Ctrl+Q"));
    // Nothing in its own desktop layer yet: the first instance's monitor number.
    EXPECT_EQ(f.layered.ReadInt(SettingId::MonitorNumber, 2), 1);

    const QStringList plainBefore = PrivateProfile::sectionKeys(f.path, S);
    TClosePlacement close = leftEdgeClose();
    close.CellWidth = 30;
    close.CellHeight = 19;
    close.MonitorNumber = 2;
    f.layered.WriteClosePlacement(close);
    f.layered.WriteInt(SettingId::SlideTime, 250); // an instance-scoped menu command

    EXPECT_EQ(f.raw(S, QStringLiteral("セル幅")), QStringLiteral("22"));
    EXPECT_EQ(PrivateProfile::sectionKeys(f.path, S), plainBefore);
    EXPECT_EQ(f.raw(QStringLiteral("設定#A#1920x1080(96)"), QStringLiteral("セル幅")), QStringLiteral("30"));
    EXPECT_EQ(f.raw(QStringLiteral("設定##1920x1080(96)"), QStringLiteral("セル幅")), QStringLiteral("30"));
    EXPECT_EQ(f.raw(QStringLiteral("設定#A"), QStringLiteral("セル幅")), QStringLiteral("30"));
    EXPECT_EQ(f.raw(QStringLiteral("設定#A"), QStringLiteral("開閉速度")), QStringLiteral("250"));
    EXPECT_EQ(f.raw(QStringLiteral("設定#3840x1080(2)#A"), QStringLiteral("表示モニター")), QStringLiteral("2"));
    EXPECT_EQ(f.raw(QStringLiteral("設定#"), QStringLiteral("開閉速度")), Sentinel);

    // The first instance keeps its own display value; the second reads back its own.
    EXPECT_EQ(f.layered.ReadInt(SettingId::CellWidth, 0), 30);
    f.host.instance = 0;
    EXPECT_EQ(f.layered.ReadInt(SettingId::CellWidth, 0), 22);
    EXPECT_EQ(f.layered.ReadInt(SettingId::SlideTime), 120);
}

// ---- lookup order ------------------------------------------------------------------------------

struct LookupCase {
    const char* name;
    int instance;
    QSize monitor;
    int dpi;
    int expectedCellWidth; // display-scoped "セル幅", -1 = the default
    bool displayProbeFinds;
};

class LayeredLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LayeredLookup, DisplayScopedReadFallsThroughTheLayersInOrder) {
    const LookupCase& c = GetParam();
    SettingsFile f(QStringLiteral("layers.ini"));
    f.host.instance = c.instance;
    f.host.monitor = QRect(QPoint(0, 0), c.monitor);
    f.host.dpi = c.dpi;
    EXPECT_EQ(f.layered.ReadInt(SettingId::CellWidth, -1), c.expectedCellWidth);
    EXPECT_EQ(f.layered.ProbeDisplay(SettingId::CellWidth), c.displayProbeFinds);
    EXPECT_EQ(f.layered.ProbeDisplayStr(S, QStringLiteral("セル幅"), QStringLiteral("none")) != QStringLiteral("none"),
              c.displayProbeFinds);
}

// layers.ini: 設定 10, 設定#A 11, 設定##1920x1080(96) 12, 設定#A#1920x1080(96) 13.
const LookupCase kLookupCases[] = {
    {"A_own_display_layer", 1, {1920, 1080}, 96, 13, true},
    {"B_shared_display_layer", 2, {1920, 1080}, 96, 12, true},
    {"First_shared_display_layer", 0, {1920, 1080}, 96, 12, true},
    {"A_other_resolution_instance_layer", 1, {1366, 768}, 96, 11, false},
    {"A_other_dpi_instance_layer", 1, {1920, 1080}, 144, 11, false},
    {"B_other_display_plain_section", 2, {1366, 768}, 96, 10, false},
    {"First_other_display_plain_section", 0, {2560, 1440}, 96, 10, false},
};

INSTANTIATE_TEST_SUITE_P(Layers, LayeredLookup, ::testing::ValuesIn(kLookupCases),
                         [](const ::testing::TestParamInfo<LookupCase>& i) { return std::string(i.param.name); });

TEST(LayeredSettingsLookup, InstanceScopedKeysIgnoreTheDisplay) {
    SettingsFile f(QStringLiteral("layers.ini"));
    f.host.instance = 1;
    EXPECT_EQ(f.layered.ReadInt(SettingId::SlideTime), 300);       // 設定#A
    EXPECT_EQ(f.layered.ReadInt(SettingId::AlphaBlendValue), 150); // plain
    f.host.monitor = QRect(0, 0, 1366, 768);
    f.host.dpi = 120;
    EXPECT_EQ(f.layered.ReadInt(SettingId::SlideTime), 300);
    f.host.instance = 2;
    EXPECT_EQ(f.layered.ReadInt(SettingId::SlideTime), 120); // the default: B has none, plain has none
}

TEST(LayeredSettingsLookup, KeyOnlyInHashSectionIsFoundButProbesStopThere) {
    SettingsFile f(QStringLiteral("layers.ini"));
    for (int tag : {0, 1, 27}) {
        f.host.instance = tag;
        // 座標対策 is stored only in "設定#", which no operation writes; the second lookup finds it.
        EXPECT_TRUE(f.layered.ReadBool(SettingId::StartPos)) << tag;
        EXPECT_EQ(f.layered.ProbeSettingStr(S, QStringLiteral("座標対策"), Sentinel), QStringLiteral("1"));
    }
    // A probe never falls through to the instance layer or the plain section.
    EXPECT_EQ(f.layered.ProbeSettingStr(S, QStringLiteral("透過の程度"), Sentinel), Sentinel);
    EXPECT_EQ(f.layered.ReadSettingStr(S, QStringLiteral("透過の程度"), Sentinel, true), QStringLiteral("150"));
}

TEST(LayeredSettingsLookup, FontLayerIsChosenByItsNameAndReadFromThatSectionOnly) {
    SettingsFile f(QStringLiteral("layers.ini"));
    TFont base;
    base.Name = QStringLiteral("Design");
    base.Height = -11;

    // First instance on 1920x1080(96): the shared display layer holds only the name; the height in
    // the plain section is not mixed in.
    TFont font = base;
    f.layered.ReadFont(SettingId::FontYM, font);
    EXPECT_EQ(font.Name, QStringLiteral("Shared Face"));
    EXPECT_EQ(font.Height, -11);
    EXPECT_TRUE(f.layered.ProbeDisplay(SettingId::FontYM));

    // Instance B elsewhere: its instance layer.
    f.host.instance = 2;
    f.host.monitor = QRect(0, 0, 1366, 768);
    font = base;
    f.layered.ReadFont(SettingId::FontYM, font);
    EXPECT_EQ(font.Name, QStringLiteral("B Face"));
    EXPECT_EQ(font.Height, -15);
    EXPECT_EQ(font.Style, fsBold | fsItalic);
    EXPECT_FALSE(f.layered.ProbeDisplay(SettingId::FontYM));

    // Instance A elsewhere: the plain section.
    f.host.instance = 1;
    font = base;
    f.layered.ReadFont(SettingId::FontYM, font);
    EXPECT_EQ(font.Name, QStringLiteral("Plain Face"));
    EXPECT_EQ(font.Height, -20);
}

// ---- writes ------------------------------------------------------------------------------------

TEST(LayeredSettingsWrite, InstanceWriteTouchesOneSectionDisplayWriteThree) {
    SettingsFile f;
    f.host.instance = 2;
    f.layered.WriteSettingInt(S, QStringLiteral("開閉速度"), 80);
    EXPECT_EQ(f.sections(), QStringList{QStringLiteral("設定#B")});

    f.layered.WriteDisplayInt(S, QStringLiteral("セル幅"), 30);
    EXPECT_EQ(f.sections(), (QStringList{QStringLiteral("設定#B"), QStringLiteral("設定#B#1920x1080(96)"),
                                         QStringLiteral("設定##1920x1080(96)")}));
    EXPECT_EQ(f.raw(QStringLiteral("設定#B"), QStringLiteral("セル幅")), QStringLiteral("30"));

    f.layered.WriteDesktopInt(S, QStringLiteral("表示モニター"), 2);
    EXPECT_EQ(f.sections().last(), QStringLiteral("設定#3840x1080(2)#B"));
    EXPECT_EQ(f.layered.ReadDesktopInt(S, QStringLiteral("表示モニター"), 0), 2);
    f.host.desktop = QSize(1920, 1080);
    f.host.monitors = 1;
    EXPECT_EQ(f.layered.ReadDesktopInt(S, QStringLiteral("表示モニター"), 7), 7);
}

TEST(LayeredSettingsWrite, Instance27UsesTheBracketSuffix) {
    SettingsFile f;
    f.host.instance = 27;
    f.layered.WriteInt(SettingId::CellWidth, 25);
    f.layered.WriteStr(SettingId::HotKey, QStringLiteral("Ctrl+W"));
    EXPECT_EQ(f.raw(QStringLiteral("設定#[#1920x1080(96)"), QStringLiteral("セル幅")), QStringLiteral("25"));
    EXPECT_EQ(f.raw(QStringLiteral("設定#["), QStringLiteral("セル幅")), QStringLiteral("25"));
    EXPECT_EQ(f.raw(QStringLiteral("設定#["), QStringLiteral("ホットキー")), QStringLiteral("Ctrl+W"));
    EXPECT_EQ(f.layered.ReadInt(SettingId::CellWidth, 0), 25);
    EXPECT_EQ(f.layered.ReadStr(SettingId::HotKey), QStringLiteral("Ctrl+W"));
    f.host.instance = 26; // Z sees nothing of it but the shared display layer
    EXPECT_EQ(f.layered.ReadStr(SettingId::HotKey), QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(f.layered.ReadInt(SettingId::CellWidth, 0), 25);
}

// The sections a schema entry is written to are kept between writes: they must follow the
// window to another instance number, display or desktop, and within a batch stay those of its
// start (all its keys reach the layers of one window state).
TEST(LayeredSettingsWrite, SchemaWritesFollowTheWindowBetweenWritesAndStandWithinABatch) {
    SettingsFile f;
    f.layered.WriteInt(SettingId::Months, 3);
    f.layered.WriteColor(SettingId::ColorSun, 0x0000FF);
    f.layered.WriteInt(SettingId::MonitorNumber, 1);
    EXPECT_EQ(f.raw(QStringLiteral("設定#1920x1080(96)"), QStringLiteral("月数")), QStringLiteral("3"));
    EXPECT_EQ(f.raw(QStringLiteral("設定#3840x1080(2)"), QStringLiteral("表示モニター")), QStringLiteral("1"));

    // Each name that makes a section changes in turn; the same entries go to the new layers.
    f.host.monitor = QRect(0, 0, 1366, 768);
    f.layered.WriteInt(SettingId::Months, 4);
    EXPECT_EQ(f.raw(QStringLiteral("設定#1366x768(96)"), QStringLiteral("月数")), QStringLiteral("4"));
    f.host.dpi = 120;
    f.layered.WriteInt(SettingId::Months, 5);
    EXPECT_EQ(f.raw(QStringLiteral("設定#1366x768(120)"), QStringLiteral("月数")), QStringLiteral("5"));
    f.host.instance = 1;
    f.layered.WriteInt(SettingId::Months, 6);
    f.layered.WriteColor(SettingId::ColorSun, 0x00FF00);
    EXPECT_EQ(f.raw(QStringLiteral("設定#A#1366x768(120)"), QStringLiteral("月数")), QStringLiteral("6"));
    EXPECT_EQ(f.raw(QStringLiteral("設定#A"), QStringLiteral("日曜色")), QStringLiteral("0x0000FF00"));
    f.host.desktop = QSize(1366, 768);
    f.host.monitors = 1;
    f.layered.WriteInt(SettingId::MonitorNumber, 1);
    EXPECT_EQ(f.raw(QStringLiteral("設定#1366x768(1)#A"), QStringLiteral("表示モニター")), QStringLiteral("1"));
    // The earlier layers kept what they had.
    EXPECT_EQ(f.raw(QStringLiteral("設定#1920x1080(96)"), QStringLiteral("月数")), QStringLiteral("3"));
    EXPECT_EQ(f.raw(S, QStringLiteral("日曜色")), QStringLiteral("0x000000FF"));

    {
        LayeredSettings::Batch batch(f.layered);
        f.layered.WriteInt(SettingId::Months, 7);
        f.host.monitor = QRect(0, 0, 800, 600); // a change while the batch is open
        f.layered.WriteInt(SettingId::CellWidth, 30);
        batch.Commit();
    }
    EXPECT_EQ(f.raw(QStringLiteral("設定#A#1366x768(120)"), QStringLiteral("月数")), QStringLiteral("7"));
    EXPECT_EQ(f.raw(QStringLiteral("設定#A#1366x768(120)"), QStringLiteral("セル幅")), QStringLiteral("30"));
    // After the batch the window is asked again.
    f.layered.WriteInt(SettingId::Months, 8);
    EXPECT_EQ(f.raw(QStringLiteral("設定#A#800x600(120)"), QStringLiteral("月数")), QStringLiteral("8"));
}

TEST(LayeredSettingsWrite, ClosePlacementOnAHorizontalEdgeAndItsSwitches) {
    SettingsFile f;
    f.host.monitor = QRect(1920, 0, 1920, 1080);
    TClosePlacement c;
    c.Edge = abeTop;
    c.FixSize = false;
    c.WindowPos = QPoint(2020, -200);
    c.TagShown = true;
    c.TabPos = QPoint(2420, 0);
    c.MonitorNumber = 2;
    f.layered.WriteClosePlacement(c);
    const QString D = QStringLiteral("設定#1920x1080(96)");
    EXPECT_EQ(f.raw(D, QStringLiteral("表示位置")), QStringLiteral("abeTop"));
    EXPECT_EQ(f.raw(D, QStringLiteral("表示位置座標X")), QStringLiteral("100"));
    EXPECT_EQ(f.raw(D, QStringLiteral("表示位置座標Y")), QStringLiteral("100"));
    EXPECT_EQ(f.raw(D, QStringLiteral("タブ位置X")), QStringLiteral("500"));
    EXPECT_EQ(f.raw(D, QStringLiteral("タブ位置Y")), QStringLiteral("500"));
    // A horizontal edge writes X before Y.
    const QStringList keys = PrivateProfile::sectionKeys(f.path, D);
    EXPECT_LT(keys.indexOf(QStringLiteral("表示位置座標X")), keys.indexOf(QStringLiteral("表示位置座標Y")));
    EXPECT_EQ(f.raw(QStringLiteral("設定#3840x1080(2)"), QStringLiteral("表示モニター")), QStringLiteral("2"));

    SettingsFile g;
    c.FixSize = true;
    c.TagShown = false;
    g.layered.WriteClosePlacement(c);
    const QStringList written = PrivateProfile::sectionKeys(g.path, D);
    for (const char16_t* absent : {u"表示位置座標X", u"表示位置座標Y", u"タブ位置X", u"タブ位置Y"}) {
        EXPECT_FALSE(written.contains(QString::fromUtf16(absent)));
    }
    EXPECT_TRUE(written.contains(QStringLiteral("セル幅")));
}

// ---- conversions -------------------------------------------------------------------------------

TEST(LayeredSettingsConvert, ColourRoundTripAndTheSkippedPrefix) {
    SettingsFile f;
    const TColor colours[] = {clBlack, clWhite, 0x00123456, clHighlight, clNone, 0xFFFFFFFF, 0x80000001};
    for (TColor c : colours) {
        f.layered.WriteColor(SettingId::BackColor, c);
        EXPECT_EQ(f.layered.ReadColor(SettingId::BackColor, 0x42), c) << std::hex << c;
    }
    // Hand-written texts: the first two characters are skipped whatever they are.
    const struct {
        const char* text;
        TColor expected;
    } texts[] = {{"0x1F", 0x1F}, {"##000000FF", 0xFF}, {"255", 0x5}, {"0xff00000d", clHighlight}};
    for (const auto& t : texts) {
        PrivateProfile::writeString(f.path, S, QStringLiteral("背景色"), QString::fromLatin1(t.text));
        EXPECT_EQ(f.layered.ReadColor(SettingId::BackColor, 0x42), t.expected) << t.text;
    }
}

TEST(LayeredSettingsConvert, MalformedStoredValuesReadAsTheDefault) {
    SettingsFile f(QStringLiteral("malformed.ini"));
    using Id = SettingId;
    EXPECT_EQ(f.layered.ReadInt(Id::SlideTime), 120);               // "12x"
    EXPECT_EQ(f.layered.ReadInt(Id::ResponseTime), 500);            // "" (present but empty)
    EXPECT_EQ(f.layered.ReadInt(Id::AlphaBlendValue), 255);         // "$FF": hexadecimal is an integer
    EXPECT_FALSE(f.layered.ReadBool(Id::StartPos));                 // "yes"
    EXPECT_FALSE(f.layered.ReadBool(Id::StartupPopup));             // "0"
    EXPECT_TRUE(f.layered.ReadBool(Id::OnlyEnterTag));              // "2"
    EXPECT_EQ(f.layered.ReadColor(Id::BackColor, 0x123), 0x123u);   // "0xGG000000"
    EXPECT_EQ(f.layered.ReadColor(Id::TagColor, clWhite), clWhite); // ""
    EXPECT_EQ(f.layered.ReadInt(Id::StartMonth), -3);
    EXPECT_EQ(f.layered.ReadInt(Id::StartDay), 0);  // beyond 32 bits
    EXPECT_EQ(f.layered.ReadInt(Id::Months), 6);    // "0x10" is not the strict form
    EXPECT_EQ(f.layered.ReadInt(Id::PositionX), 7); // "+7"
    EXPECT_EQ(f.layered.ReadInt(Id::PositionY), 0); // "- 4"
}

TEST(LayeredSettingsConvert, StrictIntegerText) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"-0", 0},
        {"123", 123},
        {"-2147483648", INT_MIN},
        {"2147483647", INT_MAX},
        {"2147483648", {}},
        {"$7fffffff", INT_MAX},
        {"$FFFFFFFF", -1},
        {"$100000000", {}},
        {"-$10", -16},
        {"", {}},
        {"$", {}},
        {"-", {}},
        {" 1", {}},
        {"1.0", {}},
        {"１２", {}},
        {"0x10", {}},
        {"$G", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayeredSettings::StrToIntStrict(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(LayeredSettingsConvert, LegacyWeekdayColourBecomesTheFiveWeekdays) {
    SettingsFile f(QStringLiteral("legacy_weekday.ini"));
    TCALSetting cal;
    const quint64 replaces = PrivateProfile::replaceCount();
    ASSERT_TRUE(f.layered.ConvertLegacyWeekdayColor(cal));
    EXPECT_EQ(PrivateProfile::replaceCount(), replaces + 1); // the removal and the five writes
    for (TColor c : {cal.ColorMon(), cal.ColorTue(), cal.ColorWed(), cal.ColorThu(), cal.ColorFri()}) {
        EXPECT_EQ(c, 0x00123456u);
    }
    EXPECT_EQ(cal.ColorSun(), clRed); // untouched
    EXPECT_EQ(f.raw(S, QStringLiteral("月金色")), Sentinel);
    for (const char16_t* key : {u"月曜色", u"火曜色", u"水曜色", u"木曜色", u"金曜色"}) {
        EXPECT_EQ(f.raw(S, QString::fromUtf16(key)), QStringLiteral("0x00123456"));
    }
    // Once converted it is gone: a second load changes nothing.
    TCALSetting again;
    EXPECT_FALSE(f.layered.ConvertLegacyWeekdayColor(again));
    EXPECT_EQ(again.ColorMon(), clSilver);
}

// A look whose every value differs from the defaults.
CalendarLook changedLook() {
    CalendarLook l;
    l.Months = 9;
    l.StartMonth = 14;
    l.CellWidth = 31;
    l.CellHeight = 20;
    l.ColorSun = 0x000001;
    l.ColorMon = 0x000002;
    l.ColorTue = 0x000003;
    l.ColorWed = 0x000004;
    l.ColorThu = 0x000005;
    l.ColorFri = 0x000006;
    l.ColorSat = 0x000007;
    l.ColorHoliday = 0x000008;
    l.ColorShadow = 0x000009;
    int h = 10;
    for (TFont* f : {&l.FontYM, &l.FontWEEK, &l.FontDAY, &l.FontTODAY, &l.FontHoliday, &l.FontTAG}) {
        f->Name = QStringLiteral("Font%1").arg(h);
        f->Height = -h++;
        f->Color = 0x00AA00 + h;
        f->Style = fsBold;
    }
    l.Shadow = true;
    l.FormatYM = QStringLiteral("mm/yyyy");
    l.StartDay = 1;
    l.AlphaBlendValue = 180;
    l.ResponseTime = 250;
    l.Color = 0x00203040;
    l.HotKey = QStringLiteral("Ctrl+Alt+K");
    l.FormatTAG = QStringLiteral("hh:nn");
    return l;
}

TEST(CalendarLookFile, SaveThenLoadGivesTheSameLookInAnyInstanceOnThatDisplay) {
    SettingsFile f;
    const CalendarLook saved = changedLook();
    saved.save(f.layered);
    // Another instance finds the first one's values through the shared layers.
    for (int instance : {0, 3}) {
        f.host.instance = instance;
        CalendarLook loaded;
        loaded.load(f.layered, [](TColor) { return clLime; });
        CalendarLook expected = saved;
        expected.DisplayFontsStored = true;
        expected.CellWidth = loaded.CellWidth; // the placement reads the cell size, not load
        expected.CellHeight = loaded.CellHeight;
        EXPECT_EQ(loaded, expected) << "instance " << instance;
    }
    // The cell size and the display's size and DPI went to this display's layer.
    EXPECT_EQ(f.layered.ReadInt(SettingId::CellWidth, 0), 31);
    EXPECT_EQ(f.layered.ReadInt(SettingId::CellHeight, 0), 20);
    EXPECT_EQ(f.layered.ReadInt(SettingId::DesktopWidth, 0), 1920);
    EXPECT_EQ(f.layered.ReadInt(SettingId::Dpi, 0), 96);
}

TEST(CalendarLookFile, EmptyFileGivesFixedDefaultsAndKeepsTheCurrentValuesElse) {
    SettingsFile f;
    CalendarLook current = changedLook();
    current.load(f.layered, [](TColor background) { return background ^ 0xFFFFFF; });
    const CalendarLook defaults;
    // Fixed defaults.
    EXPECT_EQ(current.Months, 6);
    EXPECT_EQ(current.StartMonth, 0);
    EXPECT_EQ(current.FormatYM, defaults.FormatYM);
    EXPECT_EQ(current.FormatTAG, defaults.FormatTAG);
    EXPECT_EQ(current.HotKey, QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(current.AlphaBlendValue, 200);
    EXPECT_EQ(current.ResponseTime, 500);
    EXPECT_EQ(current.Color, 0u);
    // The caption stands out on the background read; the rest keeps what the calendar had.
    const CalendarLook changed = changedLook();
    EXPECT_EQ(current.FontTAG.Color, 0xFFFFFFu);
    EXPECT_EQ(current.FontTAG.Name, changed.FontTAG.Name);
    EXPECT_FALSE(current.DisplayFontsStored);
    EXPECT_EQ(current.ColorSun, changed.ColorSun);
    EXPECT_EQ(current.ColorShadow, changed.ColorShadow);
    EXPECT_EQ(current.FontDAY, changed.FontDAY);
    EXPECT_EQ(current.Shadow, changed.Shadow);
    EXPECT_EQ(current.StartDay, changed.StartDay);
    EXPECT_FALSE(QFile::exists(f.path)) << "loading must not create the file";
}

TEST(CalendarLookFile, LoadClampsTheMonthsMasksTheOpacityAndConvertsTheLegacyWeekdayColour) {
    SettingsFile f(QStringLiteral("legacy_weekday.ini"));
    f.layered.WriteInt(SettingId::AlphaBlendValue, 0x1C0);
    CalendarLook look;
    for (int stored : {0, 30}) {
        f.layered.WriteInt(SettingId::Months, stored);
        look.load(f.layered);
        EXPECT_EQ(look.Months, stored == 0 ? 1 : 24);
    }
    EXPECT_EQ(look.AlphaBlendValue, 0xC0);
    for (TColor c : {look.ColorMon, look.ColorTue, look.ColorWed, look.ColorThu, look.ColorFri}) {
        EXPECT_EQ(c, 0x00123456u);
    }
    EXPECT_EQ(f.raw(S, QStringLiteral("月金色")), Sentinel);
}

TEST(CalendarLookCalendar, ApplyToACalendarAndReadBackGivesTheLook) {
    const CalendarLook look = changedLook();
    TCALSetting cal;
    cal.SetCellWidth(look.CellWidth);
    cal.SetCellHeight(look.CellHeight);
    look.applyTo(cal);
    EXPECT_EQ(cal.Months(), 9);
    EXPECT_EQ(cal.FormatYM(), QStringLiteral("mm/yyyy"));
    CalendarLook back = look; // the window's own values are not the calendar's
    back.readFrom(cal);
    // The calendar sizes its fonts from the cell height; everything else comes back as given.
    CalendarLook expected = look;
    for (auto font : {&CalendarLook::FontYM, &CalendarLook::FontWEEK, &CalendarLook::FontDAY, &CalendarLook::FontTODAY,
                      &CalendarLook::FontHoliday}) {
        EXPECT_EQ((back.*font).Name, (look.*font).Name);
        (expected.*font).Height = (back.*font).Height;
    }
    EXPECT_EQ(back, expected);
}

TEST(LayeredSettingsFile, RefusedWriteReachesTheCaller) {
    SettingsFile f;
    f.ini.SetFileName(f.dir.filePath(QStringLiteral("missing/orvane.INI")));
    EXPECT_THROW(f.layered.WriteDisplayInt(S, QStringLiteral("セル幅"), 1), EIniFileException);
    EXPECT_THROW(f.layered.WriteClosePlacement(leftEdgeClose()), EIniFileException);
    EXPECT_THROW(changedLook().save(f.layered), EIniFileException);
    // Reads still give their defaults.
    EXPECT_EQ(f.layered.ReadInt(SettingId::CellWidth, 5), 5);
}

} // namespace
