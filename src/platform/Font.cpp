#include "Font.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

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

QFont TFont::toQFont() const {
    QFont f(Name);
    f.setBold(Style & fsBold);
    f.setItalic(Style & fsItalic);
    f.setUnderline(Style & fsUnderline);
    f.setStrikeOut(Style & fsStrikeOut);
    if (Height < 0) {
        f.setPixelSize(-Height);
    } else if (Height > 0) {
        // A cell height includes the internal leading: the pixel size from Height * 2 / 3 up to
        // Height whose line height comes closest to it, the smallest of equally close ones. A
        // face's line height never shrinks as its pixel size grows, so the search walks down
        // from Height and stops at the first size whose line is shorter than the cell and
        // further off than the best: every size below is further off still. Each size tried
        // loads the face at that size, which is what start-up would otherwise spend most on.
        const int lowest = std::max(1, Height * 2 / 3);
        int best = Height;
        int bestDiff = 1 << 30;
        for (int px = Height; px >= lowest; --px) {
            f.setPixelSize(px);
            const int h = QFontMetrics(f).height();
            const int diff = std::abs(h - Height);
            if (diff <= bestDiff) {
                bestDiff = diff;
                best = px;
            } else if (h < Height) {
                break;
            }
        }
        f.setPixelSize(best);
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
}
