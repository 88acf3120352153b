// The face names stored in settings files resolve to installed Japanese faces of the same kind:
// a Mincho name draws in a Mincho face, a Gothic name in a Gothic face, never in a generic
// fallback.
#include "platform/Font.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct SubstitutionCase {
    const char* stored;
    QStringList acceptable; // the installed faces that may answer, best first
};

TEST(FontSubstitutions, StoredFaceNamesResolveToJapaneseFacesOfTheirKind) {
    const QStringList families = QFontDatabase::families();
    if (!families.contains(QStringLiteral("IPAMincho")) || !families.contains(QStringLiteral("IPAGothic"))) {
        GTEST_SKIP() << "the IPA fonts (scripts/deps.sh) are not installed";
    }
    InstallFontSubstitutions();
    const QStringList mincho = {QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho"),
                                QStringLiteral("Noto Serif CJK JP")};
    const QStringList gothic = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                QStringLiteral("Noto Sans CJK JP")};
    const SubstitutionCase cases[] = {
        {"ＭＳ Ｐ明朝", mincho}, {"ＭＳ Ｐゴシック", gothic}, {"MS UI Gothic", gothic},
        {"Tahoma", gothic},      {"ＭＳ 明朝", mincho},       {"ＭＳ ゴシック", gothic},
    };
    for (const SubstitutionCase& c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        SCOPED_TRACE(c.stored);
        QFont f(stored);
        f.setPixelSize(12);
        const QString resolved = QFontInfo(f).family();
        EXPECT_TRUE(c.acceptable.contains(resolved, Qt::CaseInsensitive)) << resolved.toStdString();
        // The stored name itself is kept: the font still carries it, so it is written back as read.
        EXPECT_EQ(f.family(), stored);
    }
    // The proportional names prefer the proportional faces.
    EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8("ＭＳ Ｐ明朝"))).family(), QStringLiteral("IPAPMincho"));
    EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8("ＭＳ Ｐゴシック"))).family(), QStringLiteral("IPAPGothic"));
}

// Tries every pixel size from two thirds of height up to height: the closest line height, the
// smallest size of equally close ones.
int closestCellPixelSize(QFont f, int height) {
    int expected = height;
    int bestDiff = 1 << 30;
    for (int px = std::max(1, height * 2 / 3); px <= height; ++px) {
        f.setPixelSize(px);
        const int diff = std::abs(QFontMetrics(f).height() - height);
        if (diff < bestDiff) {
            bestDiff = diff;
            expected = px;
        }
    }
    return expected;
}

// A positive height is a cell height: the pixel size whose line height comes closest to it, the
// smallest of equally close ones, from two thirds of the height up to the height. Checked against
// trying every size of that range, for the faces and heights the calendar uses.
TEST(FontCellHeight, PixelSizeIsTheClosestLineHeightTheSmallestOfEquals) {
    InstallFontSubstitutions();
    for (const char* name : {"MS UI Gothic", "ＭＳ Ｐ明朝", "Tahoma", "DejaVu Sans"}) {
        for (int style : {0, int(fsBold)}) {
            for (int height = 1; height <= 60; ++height) {
                TFont t;
                t.Name = QString::fromUtf8(name);
                t.Style = style;
                t.Height = height;
                const int expected = closestCellPixelSize(t.toQFont(), height);
                EXPECT_EQ(t.toQFont().pixelSize(), expected) << name << " style " << style << " height " << height;
            }
        }
    }
}

// The pixel size found for a cell height follows the faces the name resolves to: a font added,
// or our substitutions installed, after a lookup are seen by the next lookup of the same font.
TEST(FontCellHeight, FacesAddedOrSubstitutedAfterALookupAreSeenByTheNext) {
    const struct {
        const char* name;
        std::function<bool()> change; // false: the face cannot be installed here
    } cases[] = {
        {"OrvaneTestBitmap",
         [] {
             return QFontDatabase::addApplicationFont(QStringLiteral(ORVANE_FIXTURES "/widgets/testbitmap.bdf")) >= 0;
         }},
        {"Tahoma",
         [] {
             if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic"))) {
                 return false;
             }
             InstallFontSubstitutions();
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> before;
        for (int height = 8; height <= 40; ++height) {
            TFont t;
            t.Name = QString::fromUtf8(c.name);
            t.Height = height;
            before.push_back(t.toQFont().pixelSize());
        }
        if (!c.change()) {
            continue;
        }
        int changed = 0;
        for (int height = 8; height <= 40; ++height) {
            TFont t;
            t.Name = QString::fromUtf8(c.name);
            t.Height = height;
            const int now = t.toQFont().pixelSize();
            EXPECT_EQ(now, closestCellPixelSize(t.toQFont(), height)) << "height " << height;
            changed += now != before[height - 8];
        }
        // The new face answers some heights differently, or the case shows nothing.
        EXPECT_GT(changed, 0);
    }
}

} // namespace
