// The owner-drawn label: auto size with margins, the one-pixel shadow, and where the text lands
// for each alignment.
#include "widgets/QenLabel.h"

#include "qen_test_helpers.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

using namespace qentest;

namespace {

// A font and text whose natural width is exactly `want` pixels (a monospaced face, so some
// length of "x" hits it), or nothing when this machine's fonts cannot give it.
std::optional<std::pair<TFont, QString>> textOfWidth(int want) {
    TFont f;
    f.Name = QStringLiteral("DejaVu Sans Mono");
    for (int px = 8; px <= 24; ++px) {
        f.Height = -px;
        const QFontMetrics fm(f.toQFont());
        for (int n = 1; n <= want; ++n) {
            const QString s(n, QLatin1Char('x'));
            if (fm.horizontalAdvance(s) == want) {
                return std::make_pair(f, s);
            }
        }
    }
    return std::nullopt;
}

QRgb rgb(TColor c) {
    return rgbOf(toQColor(c));
}

// A window whose background is painted in one colour.
void fillWith(QWidget& w, const QColor& c) {
    w.setAutoFillBackground(true);
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, c);
    w.setPalette(pal);
}

// A window in one colour holding a clock's line of 180 x 16 px, white on a dark colour of its own.
TQenLabel* clockLineIn(QWidget& window) {
    fillWith(window, QColor(20, 60, 110));
    window.resize(200, 30);
    auto* label = new TQenLabel(&window, TQenLabel::FixedSize);
    TFont font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.Height = -12;
    font.Color = clWhite;
    label->SetFont(font);
    label->SetColor(TColor(0x00302010));
    label->setGeometry(3, 7, 180, 16);
    return label;
}

} // namespace

struct AutoSizeCase {
    const char* name;
    int natural;
    int left, right, top, bottom;
    TBevelCut outer;
    int bevelWidth;
    int width; // expected
    int extraHeight;
};

class QenLabelAutoSize : public ::testing::TestWithParam<AutoSizeCase> {};

TEST_P(QenLabelAutoSize, WidthAndHeightFromTextMarginsAndBevels) {
    const AutoSizeCase& c = GetParam();
    const auto text = textOfWidth(c.natural);
    if (!text) {
        GTEST_SKIP() << "no font gives a text " << c.natural << " pixels wide";
    }
    TQenLabel l;
    l.SetFont(text->first);
    l.SetLeftMargins(c.left);
    l.SetRightMargins(c.right);
    l.SetTopMargins(c.top);
    l.SetBottomMargins(c.bottom);
    l.SetBevelOuter(c.outer);
    l.SetBevelWidth(c.bevelWidth);
    l.SetCaption(text->second);
    EXPECT_EQ(l.width(), c.width);
    EXPECT_EQ(l.height(), QFontMetrics(text->first.toQFont()).height() + c.extraHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, QenLabelAutoSize,
                         ::testing::Values(
                             // 30 + 6 + 6 = 42 is even and becomes 43.
                             AutoSizeCase{"EvenMadeOdd", 30, 6, 6, 0, 0, bvNone, 1, 43, 0},
                             AutoSizeCase{"OddStays", 30, 6, 7, 0, 0, bvNone, 1, 43, 0},
                             AutoSizeCase{"NoMargins", 30, 0, 0, 0, 0, bvNone, 1, 31, 0},
                             AutoSizeCase{"TopAndBottom", 30, 0, 0, 4, 4, bvNone, 1, 31, 8},
                             // The odd rule comes before the bevels: 43 + 2 * 2.
                             AutoSizeCase{"Bevel", 30, 6, 6, 0, 0, bvRaised, 2, 47, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QenLabelAutoSize, OffKeepsTheGivenSize) {
    TQenLabel l;
    l.SetAutoSize(false);
    l.resize(100, 20);
    l.SetCaption(QStringLiteral("a long caption that would not fit"));
    l.SetLeftMargins(6);
    EXPECT_EQ(l.size(), QSize(100, 20));
}

TEST(QenLabelFixedSize, KeepsItsSizeAndDrawsLikeALabelWhoseAutoSizeWasTurnedOff) {
    TFont f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.Height = -13;
    f.Color = clWhite;
    auto setUp = [&f](TQenLabel& l) {
        l.SetColor(clBlack);
        l.SetFont(f);
        l.SetLeftMargins(6);
        l.SetAlignment(taCenter);
        l.SetCaption(QStringLiteral("メッセージ..."));
        l.resize(120, 20);
    };
    TQenLabel fixed(nullptr, TQenLabel::FixedSize);
    EXPECT_FALSE(fixed.AutoSize());
    setUp(fixed);
    TQenLabel turnedOff;
    turnedOff.SetAutoSize(false);
    setUp(turnedOff);
    EXPECT_EQ(fixed.size(), QSize(120, 20));
    EXPECT_EQ(grab(&fixed), grab(&turnedOff));
}

TEST(QenLabelFont, AFontChangedAfterDrawingIsTheOneDrawnAndMeasured) {
    TFont small;
    small.Name = QStringLiteral("DejaVu Sans");
    small.Height = -10;
    small.Color = clWhite;
    TFont large = small;
    large.Height = -18;
    TQenLabel l;
    l.SetColor(clBlack);
    l.SetFont(small);
    l.SetCaption(QStringLiteral("Hx"));
    const QImage before = grab(&l);
    l.SetFont(large);
    EXPECT_EQ(l.DrawnFont().pixelSize(), 18);
    EXPECT_EQ(l.height(), QFontMetrics(large.toQFont()).height());

    TQenLabel fresh;
    fresh.SetColor(clBlack);
    fresh.SetFont(large);
    fresh.SetCaption(QStringLiteral("Hx"));
    EXPECT_NE(grab(&l), before);
    EXPECT_EQ(grab(&l), grab(&fresh));
}

// Labels share what they measured; a face added after a label was measured is used by the next
// label in a font of that name.
TEST(QenLabelAutoSize, AFaceAddedAfterAMeasureIsMeasuredByTheNextLabel) {
    TFont f;
    f.Name = QStringLiteral("OrvaneTestBitmap");
    f.Height = -13;
    const QString caption = QStringLiteral("Orvane Tab");
    const auto autoWidth = [&] {
        const int w = QFontMetrics(f.toQFont()).horizontalAdvance(caption);
        return w % 2 == 0 ? w + 1 : w;
    };
    TQenLabel before;
    before.SetFont(f);
    before.SetCaption(caption);
    const int widthBefore = before.width();
    EXPECT_EQ(widthBefore, autoWidth());

    const int id = QFontDatabase::addApplicationFont(QStringLiteral(ORVANE_FIXTURES "/widgets/testbitmap.bdf"));
    ASSERT_GE(id, 0);
    ASSERT_NE(autoWidth(), widthBefore) << "the added face measures as the fallback did";
    TQenLabel after;
    after.SetFont(f);
    after.SetCaption(caption);
    EXPECT_EQ(after.width(), autoWidth());
    QFontDatabase::removeApplicationFont(id);
}

TEST(QenLabelShadow, NoneDrawsNoShadowAndAColourSitsOnePixelRightAndDown) {
    TQenLabel l;
    TFont f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.Height = -16;
    f.setBold(true);
    f.Color = clYellow;
    l.SetFont(f);
    l.SetColor(clBlack);
    l.SetLeftMargins(4);
    l.SetTopMargins(4);
    l.SetCaption(QStringLiteral("H1"));
    l.SetAutoSize(false);
    l.resize(l.width() + 4, l.height() + 4);

    const QImage plain = grab(&l);
    // Only black, yellow and their blends: nothing with any blue in it.
    EXPECT_EQ(countPixels(plain, plain.rect(), [](QRgb p) { return qBlue(p) > 0; }), 0);

    l.SetShadowColor(clBlue);
    const QImage shadowed = grab(&l);
    int checked = 0;
    for (int y = 0; y + 1 < plain.height(); ++y) {
        for (int x = 0; x + 1 < plain.width(); ++x) {
            // Wherever solid text sits over pure background one pixel down-right, the shadow shows.
            if (plain.pixel(x, y) == rgb(clYellow) && plain.pixel(x + 1, y + 1) == rgb(clBlack)) {
                EXPECT_EQ(shadowed.pixel(x + 1, y + 1), rgb(clBlue)) << x + 1 << "," << y + 1;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 5);
    // The text itself still lies on top.
    EXPECT_EQ(countPixels(shadowed, shadowed.rect(), [](QRgb p) { return p == rgb(clYellow); }),
              countPixels(plain, plain.rect(), [](QRgb p) { return p == rgb(clYellow); }));
}

struct AlignCase {
    const char* name;
    TQenLBLAlignment alignment;
    bool left, middle, right; // ink expected in each third
};

class QenLabelAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(QenLabelAlignment, TextLandsWhereTheAlignmentSays) {
    const AlignCase& c = GetParam();
    TQenLabel l;
    TFont f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.Height = -12;
    f.Color = clWhite;
    l.SetFont(f);
    l.SetColor(clBlack);
    l.SetAutoSize(false);
    l.SetAlignment(c.alignment);
    l.SetLeftMargins(5);
    l.SetRightMargins(5);
    l.resize(150, 20);
    l.SetCaption(QStringLiteral("AB"));
    const QImage img = grab(&l);
    const int third = img.width() / 3;
    const auto inkIn = [&](int from) { return inkBox(img, QRect(from, 0, third, img.height()), rgb(clBlack)); };
    EXPECT_EQ(bool(inkIn(0)), c.left);
    EXPECT_EQ(bool(inkIn(third)), c.middle);
    EXPECT_EQ(bool(inkIn(2 * third)), c.right);
    // The margins keep the text off the edges.
    EXPECT_FALSE(inkBox(img, QRect(0, 0, 5, img.height()), rgb(clBlack)));
    EXPECT_FALSE(inkBox(img, QRect(img.width() - 5, 0, 5, img.height()), rgb(clBlack)));
}

INSTANTIATE_TEST_SUITE_P(Cases, QenLabelAlignment,
                         ::testing::Values(AlignCase{"Left", taLeftJustify, true, false, false},
                                           AlignCase{"Right", taRightJustify, false, false, true},
                                           AlignCase{"Center", taCenter, false, true, false},
                                           AlignCase{"Split", taSplit, true, false, true},
                                           AlignCase{"Triple", taTriple, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QenLabelLook, TransparentLeavesTheBackgroundAndBevelsFrameIt) {
    QWidget parent;
    fillWith(parent, QColor(0, 128, 0));
    parent.resize(60, 30);
    auto* l = new TQenLabel(&parent);
    l->SetAutoSize(false);
    l->setGeometry(0, 0, 60, 30);
    l->SetTransparent(true);
    EXPECT_EQ(grab(&parent).pixel(30, 15), qRgb(0, 128, 0));

    l->SetTransparent(false);
    l->SetColor(clNavy);
    l->SetBevelOuter(bvLowered);
    l->SetBevelWidth(2);
    const QImage img = grab(&parent);
    EXPECT_EQ(img.pixel(30, 15), rgb(clNavy));
    EXPECT_EQ(img.pixel(1, 15), rgb(clBtnShadow));     // lowered: dark at the left
    EXPECT_EQ(img.pixel(58, 15), rgb(clBtnHighlight)); // and light at the right
    EXPECT_EQ(img.pixel(2, 15), rgb(clNavy));
}

// A new text repaints only the part of the label it changes (the status line's clock ticks every
// second). What reaches the screen must be what a full paint of the new text shows: for each
// alignment, opaque and over the window's background, with a shadow, with a Japanese mark after
// the clock, at midnight, and where the text's width or its start changes.
TEST(QenLabelTick, ARepaintOfTheChangedPartShowsWhatAFullPaintShows) {
    struct Step {
        QString from, to;
    };
    const Step steps[] = {
        {"2026/12/15 09:05:07", "2026/12/15 09:05:08"},
        {"2026/12/15 09:59:59", "2026/12/15 10:00:00"},
        {"2026/12/31 23:59:59", "2027/01/01 00:00:00"},
        {"2026/12/15 11:11:11 *管理者として実行中", "2026/12/15 11:11:12 *管理者として実行中"},
        {"09:05:07 *管理者として実行中", "09:05 *管理者として実行中"},
        {"11:11:11", "11:11:1"},
        {"1 AV", "11 AV"},
        {"Orvane 1.0", "12/15 09:05:08"},
        {"Tokyo fi11", "Tokyo fi12"},
    };
    QWidget window;
    TQenLabel* label = clockLineIn(window);
    label->SetLeftMargins(6);
    label->SetRightMargins(6);
    window.show();
    // What reached the window's screen, painted piece by piece.
    const auto onScreen = [&] {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };

    struct PaintAreas : QObject {
        QList<QRect> rects;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                rects << static_cast<QPaintEvent*>(e)->rect();
            }
            return false;
        }
    } painted;
    label->installEventFilter(&painted);
    for (TQenLBLAlignment alignment : {taLeftJustify, taCenter, taRightJustify}) {
        for (bool transparent : {true, false}) {
            for (TColor shadow : {clNone, clGray}) {
                label->SetAlignment(alignment);
                label->SetTransparent(transparent);
                label->SetShadowColor(shadow);
                for (const Step& step : steps) {
                    SCOPED_TRACE(testing::Message()
                                 << "alignment " << int(alignment) << " transparent " << transparent << " shadow "
                                 << (shadow != clNone) << " to " << step.to.toStdString());
                    label->SetCaption(step.from);
                    QApplication::processEvents();
                    painted.rects.clear();
                    label->SetCaption(step.to);
                    QApplication::processEvents();
                    const QList<QRect> tick = painted.rects;
                    const QImage shown = onScreen();
                    ASSERT_EQ(shown.size(), window.size());
                    EXPECT_TRUE(shown == grab(&window));
                    ASSERT_EQ(tick.size(), 1);
                    if (&step == &steps[0] || &step == &steps[3]) {
                        // The last digit changed: only its piece is painted again, not the rest
                        // of the line nor the mark after it.
                        EXPECT_LT(tick[0].width(), label->width() / 2);
                    }
                }
                // A shorter form of the same text (the administrator's clock where the line is
                // narrow) and back.
                label->SetCaption("2026/12/15 11:11:11 *管理者として実行中");
                QApplication::processEvents();
                label->SetShownText("11:11:11 *管理者として実行中");
                QApplication::processEvents();
                EXPECT_TRUE(onScreen() == grab(&window));
                // The next second sets both at once.
                label->SetCaption("2026/12/15 11:11:12 *管理者として実行中", "11:11:12 *管理者として実行中");
                QApplication::processEvents();
                EXPECT_TRUE(onScreen() == grab(&window));
                EXPECT_EQ(label->ShownText(), "11:11:12 *管理者として実行中");
                label->SetShownText(QString());
                QApplication::processEvents();
                EXPECT_TRUE(onScreen() == grab(&window));
            }
        }
    }
    label->removeEventFilter(&painted);
}

// A plain line is drawn from pieces shaped once and kept: what it shows must be what the painter
// shows for the whole line, for each alignment, with and without a shadow, with digits next to
// letters, slashes and colons, and a Japanese mark after the clock.
TEST(QenLabelTick, ALineInPiecesIsDrawnAsTheWholeLine) {
    TQenLabel label(nullptr, TQenLabel::FixedSize);
    TFont font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.Height = -12;
    font.Color = clWhite;
    label.SetFont(font);
    label.SetColor(TColor(0x00302010));
    label.SetLeftMargins(6);
    label.SetRightMargins(6);
    label.resize(260, 16);
    struct Align {
        TQenLBLAlignment alignment;
        int flag;
    };
    for (const Align a : {Align{taLeftJustify, Qt::AlignLeft}, Align{taCenter, Qt::AlignHCenter},
                          Align{taRightJustify, Qt::AlignRight}}) {
        for (TColor shadow : {clNone, clGray}) {
            label.SetAlignment(a.alignment);
            label.SetShadowColor(shadow);
            for (const QString& text :
                 {QStringLiteral("2026/12/15 09:05:08"), QStringLiteral("2026/12/15 11:11:12 *管理者として実行中"),
                  QStringLiteral("Orvane 1.0.7"), QStringLiteral("AV1 To7 fi4 Ta:47 Ty/1 W.0 L7"),
                  QStringLiteral("令和8年12月15日(火) 0時1分")}) {
                SCOPED_TRACE(testing::Message() << "alignment " << int(a.alignment) << " shadow " << (shadow != clNone)
                                                << " " << text.toStdString());
                label.SetCaption(text);
                QImage whole(label.size(), QImage::Format_RGB32);
                whole.fill(toQColor(label.Color()));
                {
                    QPainter p(&whole);
                    p.setFont(label.DrawnFont());
                    const QRect tr(6, 0, label.width() - 12, QFontMetrics(label.DrawnFont()).height());
                    const int flags = a.flag | Qt::AlignTop | Qt::TextDontClip | Qt::TextExpandTabs;
                    if (shadow != clNone) {
                        p.setPen(toQColor(shadow));
                        p.drawText(tr.translated(1, 1), flags, text);
                    }
                    p.setPen(toQColor(font.Color));
                    p.drawText(tr, flags, text);
                }
                EXPECT_TRUE(grab(&label) == whole);
            }
        }
    }
}

// Captions drawn ahead (a clock's next seconds) and shown in turn leave in the window's picture
// what a full paint of the window shows, for a transparent line over the window's colour and an
// opaque one, with and without shorter forms shown in their place; only the part that changed is
// put, and nothing where what is shown stays.
TEST(QenLabelAhead, CaptionsDrawnAheadShowWhatAFullPaintShows) {
    QWidget window;
    TQenLabel* label = clockLineIn(window);
    label->SetAlignment(taCenter);
    window.show();
    const auto onScreen = [&] {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QString mark = QStringLiteral(" *管理者として実行中");
    const QStringList clocks{"2026/12/31 23:59:57", "2026/12/31 23:59:58", "2026/12/31 23:59:59",
                             "2027/01/01 00:00:00"};
    struct Case {
        const char* name;
        QString from, fromShown;
        QStringList captions, shown;
        // Whether the first step changes one digit only, and whether a step shows the same.
        bool oneDigit, sameShown;
    };
    QStringList marked, shortened, shortest;
    for (const QString& clock : clocks) {
        marked << clock + mark;
        shortened << clock.mid(11) + mark;
        shortest << clock.mid(11, 5) + mark;
    }
    const QString from = QStringLiteral("2026/12/31 23:59:56");
    const Case cases[] = {{"plain", from, {}, clocks, {}, true, false},
                          {"shorter forms", from + mark, from.mid(11) + mark, marked, shortened, true, false},
                          {"shortest forms", from + mark, from.mid(11, 5) + mark, marked, shortest, false, true}};
    for (bool transparent : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (transparent ? "transparent " : "opaque ") << c.name);
            label->SetTransparent(transparent);
            label->SetCaption(c.from, c.fromShown);
            QApplication::processEvents();
            const QString shownBefore = label->ShownText();
            const QList<TQenLabel::DrawnAhead> ahead = label->DrawAhead(c.captions, c.shown);
            ASSERT_EQ(ahead.size(), c.captions.size());
            EXPECT_EQ(label->ShownText(), shownBefore) << "drawing ahead changes nothing shown";
            int unchanged = 0;
            for (const TQenLabel::DrawnAhead& d : ahead) {
                ASSERT_TRUE(label->ShowDrawnAhead(d)) << d.caption.toStdString();
                EXPECT_EQ(label->Caption(), d.caption);
                const QImage full = grab(&window);
                EXPECT_TRUE(onScreen() == full) << d.caption.toStdString();
                if (!d.area.isEmpty()) {
                    EXPECT_TRUE(d.picture == full.copy(d.area)) << d.caption.toStdString();
                    EXPECT_TRUE(label->geometry().contains(d.area)) << d.caption.toStdString();
                }
                unchanged += d.area.isEmpty();
            }
            if (c.oneDigit) {
                EXPECT_LT(ahead[0].area.width(), label->width() / 4) << "a second's digit, not the line";
            }
            EXPECT_EQ(unchanged > 0, c.sameShown);
        }
    }
}

TEST(QenLabelAhead, ACaptionDrawnAheadIsRefusedOutOfTurnOrWhereTheWindowChanged) {
    QWidget window;
    fillWith(window, QColor(20, 60, 110));
    window.resize(200, 30);
    auto* label = new TQenLabel(&window, TQenLabel::FixedSize);
    label->SetTransparent(true);
    label->setGeometry(3, 7, 180, 16);
    window.show();
    label->SetCaption("12:00:00");
    QApplication::processEvents();
    QList<TQenLabel::DrawnAhead> ahead = label->DrawAhead({"12:00:01", "12:00:02"});
    ASSERT_EQ(ahead.size(), 2);
    EXPECT_FALSE(label->ShowDrawnAhead(ahead[1])) << "out of turn";
    // What shows through the line was painted anew in another colour.
    fillWith(window, QColor(90, 10, 10));
    QApplication::processEvents();
    EXPECT_FALSE(label->ShowDrawnAhead(ahead[0])) << "drawn over the old colour";
    EXPECT_EQ(label->Caption(), "12:00:00");
    ahead = label->DrawAhead({"12:00:01"});
    label->move(4, 7);
    QApplication::processEvents();
    EXPECT_FALSE(label->ShowDrawnAhead(ahead[0])) << "the line moved";
    ahead = label->DrawAhead({"12:00:01"});
    label->SetCaption("12:00:05");
    EXPECT_FALSE(label->ShowDrawnAhead(ahead[0])) << "the caption moved on";
    ahead = label->DrawAhead({"12:00:06"});
    label->SetShownText("12:00");
    EXPECT_FALSE(label->ShowDrawnAhead(ahead[0])) << "a shorter form is shown in its place";
    EXPECT_EQ(label->Caption(), "12:00:05");
    EXPECT_EQ(label->ShownText(), "12:00");
}
