#include "Font.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

int osMulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    const long long num = static_cast<long long>(a) * b;
    const long long absNum = num < 0 ? -num : num;
    const long long absDen = c < 0 ? -static_cast<long long>(c) : c;
    long long q = (absNum + absDen / 2) / absDen;
    if ((num < 0) != (c < 0)) {
        q = -q;
    }
    return static_cast<int>(q);
}

int TFont::Size() const {
    return -osMulDiv(Height, 72, PixelsPerInch);
}

void TFont::setSize(int points) {
    Height = -osMulDiv(points, PixelsPerInch, 72);
}

namespace {

// Bumped whenever the faces a name resolves to may change: fonts added to or removed from the
// font database, and our substitutions installed. Cell-height sizes found under an older
// generation are searched anew.
std::atomic<unsigned> fontSetGeneration{0};

void fontSetChanged() {
    fontSetGeneration.fetch_add(1, std::memory_order_relaxed);
}

// The pixel sizes found for cell heights. What decides one: the face name (and, for an empty
// name, the application's default face), the style bits and the height.
struct CellSizeKey {
    QString name;
    int style;
    int height;
    bool operator==(const CellSizeKey&) const = default;
};

size_t qHash(const CellSizeKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.name, k.style, k.height);
}

struct CellSizeCache {
    std::mutex lock;
    QHash<CellSizeKey, int> sizes;
    // The face each stored name is asked for by (see drawnFace), and the installed families.
    QHash<QString, QString> faces;
    QStringList installed;
    unsigned generation = 0;
    bool watching = false;
};

CellSizeCache& cellSizeCache() {
    static CellSizeCache cache;
    return cache;
}

// Starts following the font database once an application object exists (before that no font
// can be added, and the cache starts empty for it).
void watchFontDatabase(CellSizeCache& cache) {
    if (cache.watching) {
        return;
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        cache.watching = true;
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { fontSetChanged(); });
        QObject::connect(app, &QObject::destroyed, [] {
            CellSizeCache& c = cellSizeCache();
            const std::lock_guard<std::mutex> guard(c.lock);
            c.watching = false;
            c.sizes.clear();
            c.faces.clear();
            c.installed.clear();
        });
    }
}

// A cell height includes the internal leading: the pixel size from height * 2 / 3 up to height
// whose line height comes closest to it, the smallest of equally close ones. A face's line height
// never shrinks as its pixel size grows, so the search walks down from height and stops at the
// first size whose line is shorter than the cell and further off than the best: every size below
// is further off still. Each size tried loads the face at that size.
int searchCellPixelSize(QFont f, int height) {
    const int lowest = std::max(1, height * 2 / 3);
    int best = height;
    int bestDiff = 1 << 30;
    for (int px = height; px >= lowest; --px) {
        f.setPixelSize(px);
        const int h = QFontMetrics(f).height();
        const int diff = std::abs(h - height);
        if (diff <= bestDiff) {
            bestDiff = diff;
            best = px;
        } else if (h < height) {
            break;
        }
    }
    return best;
}

// The family a stored face name is asked for by. A name that is not installed but has a
// substitute installed is asked for by that substitute directly: the toolkit would draw in the
// same face, found through the substitution, but only after working out the system's fallback
// list for the missing name (a sort of every installed font, once per name and script).
// Other names are asked for as they are. Called with the cache locked and current.
QString drawnFace(CellSizeCache& cache, const QString& name) {
    const auto known = cache.faces.constFind(name);
    if (known != cache.faces.constEnd()) {
        return *known;
    }
    QString face = name;
    const QStringList substitutes = QFont::substitutes(name);
    if (!substitutes.isEmpty()) {
        if (cache.installed.isEmpty()) {
            cache.installed = QFontDatabase::families();
        }
        if (!cache.installed.contains(name, Qt::CaseInsensitive)) {
            // The substitutes come lower-cased; the face keeps the installed family's spelling.
            for (const QString& candidate : substitutes) {
                const auto installed =
                    std::find_if(cache.installed.cbegin(), cache.installed.cend(), [&candidate](const QString& f) {
                        return f.compare(candidate, Qt::CaseInsensitive) == 0;
                    });
                if (installed != cache.installed.cend()) {
                    face = *installed;
                    break;
                }
            }
        }
    }
    cache.faces.insert(name, face);
    return face;
}

// The cache emptied when the font set changed since it was filled.
void makeCurrent(CellSizeCache& cache, unsigned generation) {
    if (cache.generation != generation) {
        cache.sizes.clear();
        cache.faces.clear();
        cache.installed.clear();
        cache.generation = generation;
    }
}

} // namespace

unsigned FontSetGeneration() {
    CellSizeCache& cache = cellSizeCache();
    {
        const std::lock_guard<std::mutex> guard(cache.lock);
        watchFontDatabase(cache);
    }
    return fontSetGeneration.load(std::memory_order_relaxed);
}

QFont TFont::toQFont() const {
    QFont f;
    if (Name.isEmpty()) {
        f = QFont(Name);
    } else {
        CellSizeCache& cache = cellSizeCache();
        const std::lock_guard<std::mutex> guard(cache.lock);
        watchFontDatabase(cache);
        makeCurrent(cache, fontSetGeneration.load(std::memory_order_relaxed));
        f = QFont(drawnFace(cache, Name));
    }
    f.setBold(Style & fsBold);
    f.setItalic(Style & fsItalic);
    f.setUnderline(Style & fsUnderline);
    f.setStrikeOut(Style & fsStrikeOut);
    if (Height < 0) {
        f.setPixelSize(-Height);
    } else if (Height > 0) {
        // The search loads fonts through the system's font configuration on every call, so its
        // answer is kept until the font set changes.
        CellSizeCache& cache = cellSizeCache();
        const CellSizeKey key{Name.isEmpty() ? QGuiApplication::font().family() : Name, Style & (fsBold | fsItalic),
                              Height};
        const unsigned generation = fontSetGeneration.load(std::memory_order_relaxed);
        {
            const std::lock_guard<std::mutex> guard(cache.lock);
            watchFontDatabase(cache);
            makeCurrent(cache, generation);
            const auto it = cache.sizes.constFind(key);
            if (it != cache.sizes.constEnd()) {
                f.setPixelSize(*it);
                return f;
            }
        }
        const int best = searchCellPixelSize(f, Height);
        f.setPixelSize(best);
        const std::lock_guard<std::mutex> guard(cache.lock);
        // A change of the font set during the search leaves its answer out.
        if (cache.generation == fontSetGeneration.load(std::memory_order_relaxed)) {
            cache.sizes.insert(key, best);
        }
    }
    return f;
}

void InstallFontSubstitutions() {
    // Each name's candidates in order of preference; the first installed one is used, and a
    // missing candidate costs nothing.
    const QStringList proportionalMincho = {QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho"),
                                            QStringLiteral("Noto Serif CJK JP")};
    const QStringList mincho = {QStringLiteral("IPAMincho"), QStringLiteral("IPAPMincho"),
                                QStringLiteral("Noto Serif CJK JP")};
    const QStringList proportionalGothic = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                            QStringLiteral("Noto Sans CJK JP")};
    const QStringList gothic = {QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic"),
                                QStringLiteral("Noto Sans CJK JP")};
    const struct {
        const char* name;
        const QStringList& faces;
    } map[] = {
        {"ＭＳ Ｐ明朝", proportionalMincho},
        {"MS PMincho", proportionalMincho},
        {"ＭＳ 明朝", mincho},
        {"MS Mincho", mincho},
        {"ＭＳ Ｐゴシック", proportionalGothic},
        {"MS PGothic", proportionalGothic},
        {"ＭＳ ゴシック", gothic},
        {"MS Gothic", gothic},
        {"MS UI Gothic", proportionalGothic},
        {"Tahoma", proportionalGothic},
    };
    for (const auto& m : map) {
        const QString name = QString::fromUtf8(m.name);
        // Replaces what an earlier call set, so a second call leaves the same list.
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, m.faces);
    }
    fontSetChanged();
}
