#pragma once
// Every key of the settings file that the main window uses, in one table: its section, its name,
// its value type, the layer it lives in and its default. Readers and writers name a key by its
// SettingId and take section, name and scope from here, so no key name is spelt twice.
#include <QString>

#include <span>
#include <variant>

enum class SettingType { Str, Int, Bool, Color, Font };

// Instance: per running instance (falls back to the plain section).
// Display: per instance and display configuration (monitor size and DPI), shared by the
//          instances on one display, falling back to the instance's own value.
// Desktop: per arrangement of monitors (virtual desktop size and monitor count) and instance.
enum class SettingScope { Instance, Display, Desktop };

enum class SettingId {
    // section "設定"
    MonitorNumber,
    Edge,
    PositionX,
    PositionY,
    TabX,
    TabY,
    CellWidth,
    CellHeight,
    DesktopWidth,
    DesktopHeight,
    Dpi,
    AlphaBlendValue,
    BackColor,
    SlideTime,
    ResponseTime,
    FixSize,
    StartPos,
    Tag,
    OnlyEnterTag,
    TagDateTime,
    TagFormat,
    TagColor,
    StartupPopup,
    PopupAutoClose,
    HotKey,
    Months,
    StartMonth,
    ColorSun,
    ColorMon,
    ColorTue,
    ColorWed,
    ColorThu,
    ColorFri,
    ColorSat,
    ColorHoliday,
    ColorShadow,
    LegacyWeekdayColor,
    Shadow,
    FormatYM,
    StartDay,
    // section "フォント"
    FontYM,
    FontWEEK,
    FontDAY,
    FontTODAY,
    FontHoliday,
    FontTAG,
    Count
};

// A fixed default, or none (std::monostate) where the default is the window's current value,
// which the reader passes in.
using SettingDefault = std::variant<std::monostate, int, bool, const char16_t*>;

struct SettingDef {
    SettingId id;
    const char16_t* section;
    const char16_t* key;
    SettingType type;
    SettingScope scope;
    SettingDefault fixedDefault;

    QString sectionName() const { return QString::fromUtf16(section); }
    QString keyName() const { return QString::fromUtf16(key); }
    bool hasFixedDefault() const { return !std::holds_alternative<std::monostate>(fixedDefault); }
};

namespace SettingsSchema {

inline constexpr char16_t SettingsSection[] = u"設定";
inline constexpr char16_t FontSection[] = u"フォント";

// The whole table, in SettingId order.
std::span<const SettingDef> all();
const SettingDef& def(SettingId id);

} // namespace SettingsSchema
