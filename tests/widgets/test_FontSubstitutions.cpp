// The face names stored in settings files resolve to installed Japanese faces of the same kind:
// a Mincho name draws in a Mincho face, a Gothic name in a Gothic face, never in a generic
// fallback. Text drawn after the font file pages were released is drawn as before.
#include "platform/Font.h"
#include "platform/os/ProcessServices.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QStringList>
#include <QtGui/private/qfont_p.h>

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

// Resident kilobytes of the process's font file mappings.
long fontFilesResidentKb() {
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return -1;
    }
    long kb = 0;
    bool font = false;
    for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !line.startsWith("Rss:")) {
            font = fields.size() >= 6 && fields[5].toLower().endsWith(".ttf");
        } else if (font && line.startsWith("Rss:")) {
            kb += fields.value(1).toLong();
        }
    }
    return kb;
}

QImage drawText(const QFont& font, const QString& text) {
    QImage img(600, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

// The glyphs of a text drawn after the release come from the file's pages mapped in again and
// are drawn exactly as the same text was drawn before it. The face stays open throughout (a
// font of another size keeps it), while the toolkit's fonts and glyph caches are dropped, so
// the text is loaded again from the released mapping.
TEST(FontPageRelease, TextDrawnAfterTheReleaseIsDrawnAsBefore) {
    if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic"))) {
        GTEST_SKIP() << "the IPA fonts (scripts/deps.sh) are not installed";
    }
    const auto font = [](int pixelSize) {
        QFont f(QStringLiteral("IPAPGothic"));
        f.setPixelSize(pixelSize);
        f.setStyleStrategy(QFont::NoFontMerging);
        return f;
    };
    const QRawFont keeper = QRawFont::fromFont(font(31));
    ASSERT_TRUE(keeper.isValid());
    const QString text = QString::fromUtf8("令和8年12月 火水木 金土日 2026/12/15 Orvane");
    const QImage before = drawText(font(19), text);
    QFontCache::instance()->clear();

    const FontPageRelease released = ReleaseFontFilePages();
    EXPECT_GE(released.mappings, 1);
    EXPECT_GT(released.bytes, 0);
    EXPECT_EQ(fontFilesResidentKb(), 0);
    const QImage after = drawText(font(19), text);
    EXPECT_GT(fontFilesResidentKb(), 0) << "the text was not loaded again from the font file";
    EXPECT_EQ(after, before);
    EXPECT_NE(after, drawText(font(19), QString())) << "nothing was drawn";
}

// A stored name that is missing is asked for by the face its substitution would give: drawn
// exactly as the name itself would be drawn, without the toolkit working out the system's
// fallbacks for the missing name. An installed name is asked for as it is.
TEST(FontSubstitutions, AMissingNameIsAskedForByItsSubstituteAndDrawnTheSame) {
    const QStringList families = QFontDatabase::families();
    if (!families.contains(QStringLiteral("IPAPMincho")) || !families.contains(QStringLiteral("IPAPGothic"))) {
        GTEST_SKIP() << "the IPA fonts (scripts/deps.sh) are not installed";
    }
    InstallFontSubstitutions();
    const QString text = QString::fromUtf8("令和8年12月16日(水) 12:34:56 Orvane");
    const struct {
        const char* stored;
        const char* asked;
    } cases[] = {{"Tahoma", "IPAPGothic"},
                 {"ＭＳ Ｐ明朝", "IPAPMincho"},
                 {"MS UI Gothic", "IPAPGothic"},
                 {"DejaVu Sans", "DejaVu Sans"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TFont t;
        t.Name = QString::fromUtf8(c.stored);
        t.Height = -13;
        t.Style = fsBold;
        const QFont asked = t.toQFont();
        EXPECT_EQ(asked.family(), QString::fromUtf8(c.asked));
        EXPECT_EQ(t.Name, QString::fromUtf8(c.stored));
        QFont byName(t.Name);
        byName.setPixelSize(13);
        byName.setBold(true);
        EXPECT_EQ(drawText(asked, text), drawText(byName, text));
    }
}

} // namespace
