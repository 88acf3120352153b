/*
 * Holds one constant table that ties each setting id to its section, key text, value type, scope
 * and default, and hands it out whole or one row at a time. The table is indexed by the numeric
 * value of the id, so the rows must stand in the enum's order. The scope column decides which
 * layered sections LayeredSettings reads and writes for an entry, and the key text is what the
 * settings file stores. Changing a row's key or scope therefore makes values already saved under
 * the old name or layer unreachable or differently shared.
 */
#include "storage/SettingsSchema.h"

#include <array>

namespace {

using enum SettingType;
using enum SettingScope;
using Id = SettingId;

// Base section of the rows, before any layer suffix. For example, the desktop-scoped monitor
// number on a 3840x1080 desktop with two monitors is kept in this section's name followed by
// "#3840x1080(2)".
constexpr const char16_t* S = SettingsSchema::SettingsSection;
constexpr const char16_t* F = SettingsSchema::FontSection;
// An empty variant state, not a zero: a row marked with it has no fixed value to fall back on, so
// the reader must supply one. Months falls back to 6 by itself, while CellWidth depends on what
// the caller passes.
constexpr std::monostate Current{}; // the window's current value is the default

// clang-format off
const std::array<SettingDef, static_cast<size_t>(SettingId::Count)> kSchema{{
    // Placement and size, kept per display (the monitor number per monitor arrangement).
    {Id::MonitorNumber,      S, u"表示モニター",           Int,   Desktop,  Current},  // window's monitor + 1
    {Id::Edge,               S, u"表示位置",               Str,   Display,  u"abeLeft"},
    {Id::PositionX,          S, u"表示位置座標X",          Int,   Display,  0},
    {Id::PositionY,          S, u"表示位置座標Y",          Int,   Display,  0},
    {Id::TabX,               S, u"タブ位置X",              Int,   Display,  0},
    {Id::TabY,               S, u"タブ位置Y",              Int,   Display,  0},
    {Id::CellWidth,          S, u"セル幅",                 Int,   Display,  Current},  // current cell width
    {Id::CellHeight,         S, u"セル高",                 Int,   Display,  Current},  // current cell width too
    {Id::DesktopWidth,       S, u"Desktop幅",              Int,   Display,  Current},  // selected monitor's width
    {Id::DesktopHeight,      S, u"Desktop高",              Int,   Display,  Current},  // selected monitor's height
    {Id::Dpi,                S, u"DPI",                    Int,   Display,  Current},  // written, never read
    // The window's behaviour, per instance.
    {Id::AlphaBlendValue,    S, u"透過の程度",             Int,   Instance, 200},
    {Id::BackColor,          S, u"背景色",                 Color, Instance, 0},
    {Id::SlideTime,          S, u"開閉速度",               Int,   Instance, 120},
    {Id::ResponseTime,       S, u"反応速度",               Int,   Instance, 500},
    {Id::FixSize,            S, u"端まで使用",             Bool,  Instance, true},
    {Id::StartPos,           S, u"座標対策",               Bool,  Instance, false},
    {Id::Tag,                S, u"タグ表示",               Bool,  Display,  true},
    {Id::OnlyEnterTag,       S, u"タグのみに反応",         Bool,  Instance, false},
    {Id::TagDateTime,        S, u"タグ日付時刻表示",       Bool,  Display,  true},
    {Id::TagFormat,          S, u"タグ日付書式",           Str,   Display,  u"(ge)yyyy/mm/dd(ddd) hh:nn:ss"},
    {Id::TagColor,           S, u"タグ色",                 Color, Instance, Current},  // the tab caption's colour
    {Id::StartupPopup,       S, u"起動時POPUP",            Bool,  Instance, true},
    {Id::PopupAutoClose,     S, u"起動時POPUPは×で閉じる", Bool,  Instance, false},
    {Id::HotKey,             S, u"ホットキー",             Str,   Instance, u"Ctrl+Q"},
    // The calendar's appearance.
    {Id::Months,             S, u"月数",                   Int,   Display,  6},
    {Id::StartMonth,         S, u"開始月",                 Int,   Instance, 0},
    {Id::ColorSun,           S, u"日曜色",                 Color, Instance, Current},  // calendar defaults
    {Id::ColorMon,           S, u"月曜色",                 Color, Instance, Current},
    {Id::ColorTue,           S, u"火曜色",                 Color, Instance, Current},
    {Id::ColorWed,           S, u"水曜色",                 Color, Instance, Current},
    {Id::ColorThu,           S, u"木曜色",                 Color, Instance, Current},
    {Id::ColorFri,           S, u"金曜色",                 Color, Instance, Current},
    {Id::ColorSat,           S, u"土曜色",                 Color, Instance, Current},
    {Id::ColorHoliday,       S, u"休日色",                 Color, Instance, Current},
    {Id::ColorShadow,        S, u"影色",                   Color, Instance, Current},
    {Id::LegacyWeekdayColor, S, u"月金色",                 Color, Instance, Current},  // older files only
    {Id::Shadow,             S, u"影",                     Bool,  Instance, false},
    {Id::FormatYM,           S, u"年月書式",               Str,   Instance, u"yyyy/mm(ge)"},
    {Id::StartDay,           S, u"週の始まり",             Int,   Instance, 0},
    // Fonts: five subkeys each; the default is the font as it stands.
    {Id::FontYM,             F, u"年月",                   Font,  Display,  Current},
    {Id::FontWEEK,           F, u"曜日",                   Font,  Display,  Current},
    {Id::FontDAY,            F, u"日付",                   Font,  Display,  Current},
    {Id::FontTODAY,          F, u"当日",                   Font,  Display,  Current},
    {Id::FontHoliday,        F, u"祝日",                   Font,  Display,  Current},
    {Id::FontTAG,            F, u"タグ",                   Font,  Display,  Current},
}};
// clang-format on

} // namespace

namespace SettingsSchema {

// The rows come in table order, which is also id order.
std::span<const SettingDef> all() {
    // The span only views the table; that is sound after the return because the table has static
    // storage duration.
    return kSchema;
}

// Direct lookup without a search. The id must be a real setting: Count is one past the last row,
// and the array index is not range-checked.
const SettingDef& def(SettingId id) {
    const auto& d = kSchema[static_cast<size_t>(id)];
    // Catches a row out of enum order, but only in builds where Q_ASSERT is active. With the
    // PositionX and PositionY rows swapped, a release build would quietly return the Y key for X.
    Q_ASSERT(d.id == id);
    return d;
}

} // namespace SettingsSchema
