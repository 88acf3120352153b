// Start-up-like settings load: 400 typed reads through TIniVx spread over a settings file of
// 2,000 keys in 60 sections, once with the INI service's parse cache (a stat per read) and once
// re-parsing the file at every read, as a service without a cache would.
#include "storage/IniVx.h"

#include "platform/PrivateProfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The order matters: key % 4 is cast straight to this type, so 0 is Str and 3 is Color.
enum class Kind { Str, Int, Bool, Color };

struct Read {
    QString section;
    QString key;
    Kind kind;
};

// Writes the file in its constructor and keeps a sample of its keys, with their kinds, to read
// back. The directory object is a member because the file lasts only as long as it does.
struct Settings {
    QTemporaryDir dir;
    QString path;
    std::vector<Read> reads;

    Settings() {
        path = dir.filePath("Orvane.INI");
        QString text;
        std::vector<Read> all;
        int key = 0;
        for (int s = 0; s < 60; ++s) {
            // Section names alternate between ASCII with a backslash and Japanese. The letter
            // repeats after 26 steps, but s itself is in each name, so all 60 differ: s = 1 gives
            // Orvane#B\Display1.
            const QString section = s % 2 ? QStringLiteral("Orvane#%1\\Display%2").arg(QChar(u'A' + s % 26)).arg(s)
                                          : QStringLiteral("設定%1").arg(s);
            text += u'[' + section + QStringLiteral("]\r\n");
            const int keys = s < 20 ? 34 : 33; // 20 * 34 + 40 * 33 = 2,000
            for (int k = 0; k < keys; ++k, ++key) {
                // key runs on across sections, so key names are unique in the whole file.
                const Kind kind = Kind(key % 4);
                const QString name = QStringLiteral("キー%1.Value").arg(key);
                switch (kind) {
                case Kind::Str:
                    text += name + QStringLiteral("=\"ＭＳ Ｐゴシック yyyy/mm(ge) %1\"\r\n").arg(key);
                    break;
                case Kind::Int:
                    // Both signs occur: key 1 gives -293, key 45 gives 15.
                    text += name + QStringLiteral("=%1\r\n").arg(key * 7 - 300);
                    break;
                case Kind::Bool:
                    text += name + QStringLiteral("=%1\r\n").arg(key % 3 ? 1 : 0);
                    break;
                case Kind::Color:
                    // Six hex digits, zero-padded: key 3 gives 3 * 4099 = 12297, written as
                    // 003009.
                    text +=
                        name + QStringLiteral("=0x00%1\r\n").arg(key * 4099 % 0xFFFFFF, 6, 16, QChar(u'0')).toUpper();
                    break;
                }
                all.push_back({section, name, kind});
            }
        }
        // Every fifth key: 400 reads touching every section.
        for (size_t i = 0; i < all.size(); i += 5) {
            // 5 and 4 share no factor, so the kinds stay balanced: keys 0, 5, 10 and 15 are Str,
            // Int, Bool and Color, 100 reads of each.
            reads.push_back(all[i]);
        }
        // The UTF-16 little-endian byte order mark; the body is converted to that order whatever
        // the host uses.
        QByteArray bytes("\xFF\xFE", 2);
        QByteArray body(text.size() * 2, '\0');
        qToLittleEndian<quint16>(text.utf16(), text.size(), body.data());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(bytes + body);
        }
    }
};

// Built on the first call and shared, so both benchmarks read the same file.
Settings& settings() {
    static Settings s;
    return s;
}

void loadSettings(benchmark::State& state, bool cache) {
    Settings& s = settings();
    PrivateProfile::setCacheEnabled(cache);
    TIniVx ini;
    ini.SetFence(fnDoubleQuote);
    ini.SetFileName(s.path);
    for (auto _ : state) {
        // Every result goes into the sum, so the compiler can't drop a read.
        qint64 sum = 0;
        for (const Read& r : s.reads) {
            switch (r.kind) {
            case Kind::Str:
                sum += ini.ReadStr(r.section, r.key, QStringLiteral("$$$Def$$$")).size();
                break;
            case Kind::Int:
                sum += ini.ReadInt(r.section, r.key, 0);
                break;
            case Kind::Bool:
                sum += ini.ReadBool(r.section, r.key, false);
                break;
            case Kind::Color:
                sum += ini.ReadColor(r.section, r.key, clNone);
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    // One iteration is all these reads; divide its time by 400 for one read.
    state.counters["reads"] = double(s.reads.size());
    // The switch outlives this function, so the uncached run must turn it back on.
    PrivateProfile::setCacheEnabled(true);
}

void BM_StartupLoad_Cached(benchmark::State& state) {
    loadSettings(state, true);
}
void BM_StartupLoad_ReparseEveryRead(benchmark::State& state) {
    loadSettings(state, false);
}

BENCHMARK(BM_StartupLoad_Cached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupLoad_ReparseEveryRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
