// The reads a start-up performs through the layered settings (every key of the schema in its
// scope, fonts included, plus the repeated reads and probes of the start-up) on a settings file
// written by 27 instances on 4 displays.
//
//   BM_StartupReads/warm  the parsed file is cached (every lookup costs a stat and hash lookups)
//   BM_StartupReads/cold  the cache is dropped first, so the run includes parsing the file once,
//                         as the first start-up of a process does
#include "calendar/CALSetting.h"
#include "platform/PrivateProfile.h"
#include "storage/CalendarLook.h"
#include "storage/IniVx.h"
#include "storage/LayeredSettings.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Host : ISettingsHost {
    int instance = 0;
    QRect monitor{0, 0, 1920, 1080};
    int dpi = 96;
    int instanceNumber() const override { return instance; }
    QRect selectedMonitorRect() const override { return monitor; }
    int displayDpi() const override { return dpi; }
    QSize desktopSize() const override { return {monitor.width() * 2, monitor.height()}; }
    int monitorCount() const override { return 2; }
};

struct Display {
    QRect monitor;
    int dpi;
};
const Display kDisplays[] = {
    {{0, 0, 1920, 1080}, 96}, {{0, 0, 2560, 1440}, 144}, {{0, 0, 1366, 768}, 96}, {{0, 0, 3840, 2160}, 192}};
constexpr int kInstances = 27; // the first instance and the letters A to Z

// Everything one instance writes on one display: the calendar's appearance at the first show,
// the placement at the close and the menu options. Written with the real writers into a small
// file of its own.
void writeOneInstance(const QString& path, Host& host) {
    TIniVx ini;
    ini.SetFence(fnDoubleQuote);
    ini.SetFileName(path);
    LayeredSettings layered(ini, host);
    TCALSetting cal;
    cal.SetMonths(3 + host.instance % 10);
    cal.SetFormatYM(QStringLiteral("yyyy/mm(ge)"));
    cal.Changed();
    CalendarLook w;
    w.readFrom(cal);
    w.HotKey = QStringLiteral("Ctrl+Q");
    w.FontTAG.Color = clWhite;
    w.FormatTAG = QStringLiteral("(ge)yyyy/mm/dd(ddd) hh:nn:ss");
    w.save(layered);
    TClosePlacement close;
    close.Edge = host.instance % 2 ? abeRight : abeLeft;
    close.FixSize = false;
    close.WindowPos = QPoint(0, 40 + host.instance);
    close.TabPos = QPoint(0, 300 + host.instance);
    close.CellWidth = 22 + host.instance % 5;
    close.CellHeight = 14 + host.instance % 3;
    layered.WriteClosePlacement(close);
    using Id = SettingId;
    layered.WriteInt(Id::SlideTime, 120 + host.instance);
    for (Id id : {Id::FixSize, Id::StartPos, Id::Tag, Id::OnlyEnterTag, Id::TagDateTime, Id::StartupPopup,
                  Id::PopupAutoClose}) {
        layered.WriteBool(id, host.instance % 3 == 0);
    }
}

// The settings file of 27 instances on 4 displays. Writing it key by key through the atomic
// writer would take minutes, so each (instance, display) pair is written once into a file of its
// own and the sections are merged: a shared section keeps the last writer's values, as it would.
QString buildSharedFile(const QString& dir) {
    QHash<QString, QList<QPair<QString, QString>>> sections;
    QStringList order;
    // Every write is flushed to disk; scratch files go to memory where there is such a folder.
    QTemporaryDir scratch(QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm/orvane-bench-XXXXXX")
                                                                    : dir + QStringLiteral("/scratch-XXXXXX"));
    const QString one = scratch.filePath(QStringLiteral("one.INI"));
    for (const Display& d : kDisplays) {
        for (int i = 0; i < kInstances; ++i) {
            QFile::remove(one);
            Host host;
            host.instance = i;
            host.monitor = d.monitor;
            host.dpi = d.dpi;
            writeOneInstance(one, host);
            for (const QString& s : PrivateProfile::sectionNames(one)) {
                if (!sections.contains(s)) {
                    order.append(s);
                }
                QList<QPair<QString, QString>>& keys = sections[s];
                for (const auto& kv : PrivateProfile::sectionValues(one, s)) {
                    auto it =
                        std::find_if(keys.begin(), keys.end(), [&](const auto& e) { return e.first == kv.first; });
                    if (it != keys.end()) {
                        it->second = kv.second;
                    } else {
                        keys.append(kv);
                    }
                }
            }
        }
    }
    QString text;
    for (const QString& s : order) {
        text += QLatin1Char('[') + s + QStringLiteral("]\r\n");
        for (const auto& kv : sections[s]) {
            // String values come back without their fence, which reads the same.
            text += kv.first + QLatin1Char('=') + kv.second + QStringLiteral("\r\n");
        }
    }
    const QString path = dir + QStringLiteral("/orvane.INI");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("\xFF\xFE");
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return path;
}

// The start-up's reads, in the order the window makes them.
int startupReads(LayeredSettings& s) {
    using Id = SettingId;
    int sink = 0;
    sink += s.ReadInt(Id::MonitorNumber, 1);
    sink += s.ReadStr(Id::Edge).size();
    sink += s.ReadInt(Id::MonitorNumber, 1); // again once the DPI is known
    // Every key of the schema in its scope.
    for (const SettingDef& d : SettingsSchema::all()) {
        switch (d.type) {
        case SettingType::Str:
            sink += s.ReadStr(d.id, QString()).size();
            break;
        case SettingType::Int:
            sink += s.ReadInt(d.id, 0);
            break;
        case SettingType::Bool:
            sink += s.ReadBool(d.id, true);
            break;
        case SettingType::Color:
            sink += int(s.ReadColor(d.id, clNone) & 1);
            break;
        case SettingType::Font: {
            TFont f;
            s.ReadFont(d.id, f);
            sink += f.Height;
            break;
        }
        }
    }
    // The probes of the creation handler and the first show, and the legacy colour's check.
    sink += s.ProbeDisplay(Id::FontTAG);
    sink += s.ProbeDisplay(Id::CellWidth);
    sink += s.ReadSettingStr(QStringLiteral("設定"), QStringLiteral("月金色"), QString(), true).size();
    return sink;
}

// Built once for both benchmarks (it takes a while: thousands of atomic writes).
const QString& sharedFile() {
    static QTemporaryDir dir;
    static const QString path = buildSharedFile(dir.path());
    return path;
}

void BM_StartupReads(benchmark::State& state, bool cold) {
    const QString& path = sharedFile();
    TIniVx ini;
    ini.SetFence(fnDoubleQuote);
    ini.SetFileName(path);
    Host host;
    host.instance = 14; // letter N
    host.monitor = kDisplays[1].monitor;
    host.dpi = kDisplays[1].dpi;
    LayeredSettings layered(ini, host);
    state.counters["file_kB"] = double(QFile(path).size()) / 1024.0;
    state.counters["sections"] = double(PrivateProfile::sectionNames(path).size());
    for (auto _ : state) {
        if (cold) {
            // Dropping the previous parse is not part of a start-up (a starting process has none).
            state.PauseTiming();
            PrivateProfile::flush(path);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(startupReads(layered));
    }
}

BENCHMARK_CAPTURE(BM_StartupReads, warm, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupReads, cold, true)->Unit(benchmark::kMillisecond);

// Writing the whole appearance (an OK in the settings dialog, the first show on a new display)
// against one single-key write, on the file one instance leaves. Each round stores the other of
// two appearances that differ in every value they can, so that every key is really rewritten;
// the single write alternates one value likewise. The ratio of the two is the figure that counts.
struct WriteBench {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("orvane.INI"));
    Host host;
    TIniVx ini;
    LayeredSettings layered{ini, host};
    TCALSetting cal[2];
    CalendarLook look[2];
    WriteBench() {
        writeOneInstance(path, host);
        ini.SetFence(fnDoubleQuote);
        ini.SetFileName(path);
        for (int i = 0; i < 2; ++i) {
            cal[i].SetMonths(6 + i);
            cal[i].SetStartMonth(i);
            cal[i].SetStartDay(i);
            cal[i].SetShadow(i == 1);
            cal[i].SetFormatYM(i ? QStringLiteral("yyyy/mm") : QStringLiteral("yyyy/mm(ge)"));
            cal[i].SetColorSun(i ? clBlue : clRed);
            cal[i].SetColorMon(0x10 + i);
            cal[i].SetColorTue(0x20 + i);
            cal[i].SetColorWed(0x30 + i);
            cal[i].SetColorThu(0x40 + i);
            cal[i].SetColorFri(0x50 + i);
            cal[i].SetColorSat(0x60 + i);
            cal[i].SetColorHoliday(0x70 + i);
            cal[i].SetColorShadow(0x80 + i);
            cal[i].SetCellWidth(22 + i);
            cal[i].SetCellHeight(14 + i);
            cal[i].Changed();
            for (TFont* f : {&cal[i].FontYM(), &cal[i].FontWEEK(), &cal[i].FontDAY(), &cal[i].FontTODAY(),
                             &cal[i].FontHoliday()}) {
                f->Height = -12 - i;
                f->Style = i;
                f->Color = 0x100 + i;
            }
            look[i].readFrom(cal[i]);
            look[i].AlphaBlendValue = 200 + i;
            look[i].ResponseTime = 500 + i;
            look[i].Color = i;
            look[i].HotKey = i ? QStringLiteral("Ctrl+W") : QStringLiteral("Ctrl+Q");
            look[i].FontTAG.Height = -11 - i;
            look[i].FontTAG.Color = clWhite - i;
            look[i].FormatTAG = i ? QStringLiteral("hh:nn") : QStringLiteral("(ge)yyyy/mm/dd(ddd) hh:nn:ss");
        }
    }
};

void BM_SaveCalendarSettings(benchmark::State& state) {
    WriteBench b;
    const quint64 replaces = PrivateProfile::replaceCount();
    int i = 0;
    for (auto _ : state) {
        b.look[i].save(b.layered);
        i ^= 1;
    }
    state.counters["replaces_per_save"] =
        double(PrivateProfile::replaceCount() - replaces) / double(state.iterations());
}

void BM_SingleKeyWrite(benchmark::State& state) {
    WriteBench b;
    int i = 0;
    for (auto _ : state) {
        b.layered.WriteInt(SettingId::AlphaBlendValue, 200 + i);
        i ^= 1;
    }
}

BENCHMARK(BM_SaveCalendarSettings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleKeyWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
