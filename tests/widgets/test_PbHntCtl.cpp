// The balloon hint window on the offscreen platform: its size arithmetic, the pointer, the window
// shape, clicks, closing, the desktop's tooltip effects and its use as the application's tooltip.
#include "widgets/PbHntCtl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>

#include <gtest/gtest.h>

#include "PumpUntil.h"

namespace {

// The hint under test and base() both measure with this font, so expected and actual sizes can be
// compared to the pixel. Its 9 points are also the limit that the pointer height is compared with.
QFont ninePoint() {
    QFont f(QStringLiteral("IPAGothic"));
    f.setPointSize(9);
    return f;
}

// The base measurement as the hint window base defines it: word-wrapped size + (6, 2).
QSize base(const QString& text, int maxWidth, const QFont& f) {
    // The rectangle's height of 0 does not clip: boundingRect wraps at maxWidth and returns as
    // many lines as the text needs.
    const QRect r =
        QFontMetrics(f).boundingRect(QRect(0, 0, maxWidth, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return {r.width() + 6, r.height() + 2};
}

// Sends the press alone, without a release, so the tests that use it require the hint to act on
// the press. sendEvent delivers before it returns, so the result can be checked on the next line.
void click(QWidget* w, QPoint pos) {
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Sets the desktop's tooltip effects for one scope and puts the former ones back. The member
// initialisers read the old state before the constructor body changes it. Declare the guard before
// the hint, so that the hint is destroyed while the chosen effects still hold; a fade left on
// would keep later balloons visible for a while after ReleaseHandle.
struct EffectsGuard {
    bool general = QApplication::isEffectEnabled(Qt::UI_General);
    bool animate = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
    bool fade = QApplication::isEffectEnabled(Qt::UI_FadeTooltip);
    EffectsGuard(bool animateOn, bool fadeOn) {
        // UI_General is Qt's master switch: while it is off, isEffectEnabled reports the other
        // effects as off too, so it has to be on as soon as either tooltip effect is wanted.
        QApplication::setEffectEnabled(Qt::UI_General, animateOn || fadeOn);
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, animateOn);
        QApplication::setEffectEnabled(Qt::UI_FadeTooltip, fadeOn);
    }
    ~EffectsGuard() {
        QApplication::setEffectEnabled(Qt::UI_General, general);
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, animate);
        QApplication::setEffectEnabled(Qt::UI_FadeTooltip, fade);
    }
};

// One row of the pointer table: the measured hint height, the font's point size and the pointer
// height expected from them.
struct PointerCase {
    int bottom;
    int points;
    int expected;
};

// googletest finds this overload by argument type and prints the row in words when a case fails,
// instead of dumping its bytes.
void PrintTo(const PointerCase& c, std::ostream* os) {
    *os << "height " << c.bottom << ", " << c.points << " pt";
}

class BalloonYPos : public ::testing::TestWithParam<PointerCase> {};

// The rule behind the table, with a = height / 2 in whole pixels: up to the point size the result
// is the point size, above 20 it is 20, and in between it is a - 1. Height 33 at 12 pt gives a =
// 16, which lies between 12 and 20, so 15. The rows sit on both sides of each limit: a = 9 and 10,
// a = 20 and 21.
TEST_P(BalloonYPos, PointerHeightFromMeasuredHeightAndFontSize) {
    const PointerCase c = GetParam();
    EXPECT_EQ(TPbHintControl::BalloonYPosFor(c.bottom, c.points), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, BalloonYPos,
                         ::testing::Values(PointerCase{60, 9, 20},   // a = 30: capped at 20
                                           PointerCase{16, 9, 9},    // a = 8: the font size
                                           PointerCase{18, 9, 9},    // a = 9 = size
                                           PointerCase{20, 9, 9},    // a = 10: a - 1
                                           PointerCase{40, 9, 19},   // a = 20: a - 1
                                           PointerCase{42, 9, 20},   // a = 21: 20
                                           PointerCase{33, 12, 15}), // a = 16 (truncated)
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the row 33, 12 becomes h33_pt12. A new row needs a
                             // height and size pair that is not in the table yet.
                             return "h" + std::to_string(info.param.bottom) + "_pt" + std::to_string(info.param.points);
                         });

class HintRect : public ::testing::Test {
protected:
    void SetUp() override {
        hint.setFont(ninePoint());
        // Read from the hint's own style, because the expected title sizes depend on the icon size
        // and would fail under a style with icons other than 16 px if the number were fixed.
        s = hint.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &hint);
    }
    TPbHintControl hint;
    int s = 16;
};

TEST_F(HintRect, BoxWithoutTitleIsTheBaseMeasurement) {
    const QString text = QStringLiteral("Hello balloon world");
    const QSize b = base(text, 500, ninePoint());
    EXPECT_EQ(hint.CalcHintRect(500, text), QRect(QPoint(0, 0), b));
    // A wider border grows every side by 2 per border pixel.
    hint.setBorderWidth(4);
    // The origin moves by -4 and the size grows by 8, so the extra room is even on all sides and
    // the text keeps its place relative to the anchor point.
    EXPECT_EQ(hint.CalcHintRect(500, text), QRect(QPoint(-4, -4), b + QSize(8, 8)));
}

TEST_F(HintRect, TitleSplitsAtBarAndSitsAboveTheText) {
    const QString title = QStringLiteral("Word");
    const QString text = QStringLiteral("A sentence that is longer than the title");
    QFont bold = ninePoint();
    bold.setBold(true);
    // The title is measured in bold and may be wider than the text by the icon room, s + 7. With a
    // 16 px icon that is a limit of 523 instead of 500.
    const QSize t = base(title, 500 + s + 7, bold);
    const QSize x = base(text, 500, ninePoint());
    // The title row is as high as the taller of title and icon, plus 7. With a 16 px icon, a title
    // 14 px high gives 16 + 7 = 23 and one 18 px high gives 18 + 7 = 25.
    const int th = t.height() >= s ? t.height() + 7 : s + 7;
    EXPECT_EQ(hint.CalcHintRect(500, title + "|" + text),
              QRect(0, 0, std::max(x.width(), s + 7 + t.width()), x.height() + th));

    // A long title makes the hint as wide as icon room + title.
    const QString longTitle = QStringLiteral("A rather long title line for a short text");
    const QSize lt = base(longTitle, 500 + s + 7, bold);
    EXPECT_EQ(hint.CalcHintRect(500, longTitle + "|x").width(), s + 7 + lt.width());

    // The last CalcHintRect saw the long title, so finding the short one here shows that
    // ActivateHint splits the text itself. The second call has no bar and must clear the title
    // left by the first.
    hint.ActivateHint(QRect(10, 10, 200, 60), title + "|" + text);
    EXPECT_EQ(hint.Title(), title);
    EXPECT_EQ(hint.Hint(), text);
    hint.ActivateHint(QRect(10, 10, 200, 60), text);
    EXPECT_TRUE(hint.Title().isEmpty());
    EXPECT_EQ(hint.Hint(), text);
    hint.ReleaseHandle();
}

TEST_F(HintRect, BalloonAddsPointerRoomAndOnClickSixPixels) {
    hint.setStyle(tsBalloon);
    const QString text = QStringLiteral("One line");
    const QSize b = base(text, 500, ninePoint());
    // Precondition for the numbers below: only while half the height is at most 9 does the pointer
    // take the font's 9. A taller line would change the pointer and with it the expected
    // rectangle.
    ASSERT_LE(b.height() / 2, 9) << "one line at 9 pt measures at most 19 px high";
    const QRect r = hint.CalcHintRect(500, text);
    // The pointer's measures are results of the last CalcHintRect, so they have to be read after
    // it and change with the next call.
    EXPECT_EQ(hint.BalloonYPos(), 9); // a <= the font's point size
    EXPECT_EQ(hint.TriangleLeft(), 17);
    EXPECT_EQ(hint.TriangleRight(), 17 + 9);
    // For a base size of 56 x 16 this is a rectangle at (-2, 0) of 69 x 40: 9 + 4 wider and 26 - 2
    // higher.
    EXPECT_EQ(r, QRect(-2, 0, b.width() + 9 + 4, b.height() + 26 - 2));

    // The handler has to be set before measuring, since CalcHintRect adds the 6 pixels only when
    // there is one.
    hint.setOnClick([](QObject*) {});
    const QRect withClose = hint.CalcHintRect(500, text);
    EXPECT_EQ(withClose.width(), r.width() + 6);
    EXPECT_EQ(withClose.height(), r.height());

    // Many lines: the pointer stops growing at 20.
    hint.CalcHintRect(500, QStringLiteral("1\r2\r3\r4\r5\r6"));
    // The carriage returns count as line breaks: a height of 20 needs a measured height of at
    // least 42, more than one line has. The pointer's right end follows, 17 + 20 = 37.
    EXPECT_EQ(hint.BalloonYPos(), 20);
    EXPECT_EQ(hint.TriangleRight(), 37);
}

// Window-coordinate point of a client-coordinate point.
QPoint win(int x, int y) {
    // Mouse positions, the window shape and grabbed images count from the window's corner, while
    // CloseButtonRect and the pointer's getters count from the client area. Without this shift the
    // probes would miss by the client origin.
    return QPoint(x, y) + TPbHintControl::clientOrigin();
}

struct MaskCase {
    const char* name;
    TPbHintControl::TAlignment alignment;
    TPbHintControl::TTextLayout layout;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class BalloonMask : public ::testing::TestWithParam<MaskCase> {};

// Order matters here: CalcHintRect fixes the pointer size, then alignment and layout choose its
// corner, then ActivateHint builds the shape. ActivateHint keeps the size measured for six lines
// although its own text is a single letter; the probes at 20 minus 3 rely on that.
TEST_P(BalloonMask, PointerIsPartOfTheWindowShape) {
    const MaskCase c = GetParam();
    TPbBalloonHintControl hint;
    hint.setFont(ninePoint());
    hint.CalcHintRect(500, QStringLiteral("1\r2\r3\r4\r5\r6")); // pointer 20 high
    const int B = hint.BalloonYPos(), TL = hint.TriangleLeft();
    ASSERT_EQ(B, 20);
    hint.setAlignment(c.alignment);
    hint.setLayout(c.layout);
    const QRect rect(50, 40, 200, 100);
    hint.ActivateHint(rect, QStringLiteral("x"));
    const QRegion shape = hint.windowRegion();
    EXPECT_EQ(hint.mask(), shape);

    // The 200 x 100 rectangle gives 198 x 98 here, the lengths that the right and bottom cases are
    // mirrored in.
    const int W = rect.width() - 2, H = rect.height() - 2;
    const bool top = c.layout == TPbHintControl::tlTop;
    const bool right = c.alignment == TPbHintControl::taRightJustify;
    // Just beside the pointer's vertical edge, in the pointer's band outside the body.
    const int y = top ? B - 3 : H - B + 3;
    // With B = 20 and TL = 17 the top left case probes row 17 at x = 19 and x = 14. The bottom
    // right case probes row 98 - 20 + 3 = 81 at x = 198 - 17 - 2 = 179 and x = 198 - 17 + 3 = 184.
    const int inX = right ? W - TL - 2 : TL + 2;
    const int outX = right ? W - TL + 3 : TL - 3;
    EXPECT_TRUE(shape.contains(win(inX, y)));
    EXPECT_FALSE(shape.contains(win(outX, y)));
    // Far along the band, away from the pointer: nothing.
    EXPECT_FALSE(shape.contains(win(W / 2 + (right ? -40 : 40), y)));
    // The body's middle and the sharp body corner region.
    EXPECT_TRUE(shape.contains(win(W / 2, top ? (B + H) / 2 : (H - B) / 2)));
    EXPECT_FALSE(shape.contains(win(0, top ? B : 0))); // rounded corner
    hint.ReleaseHandle();
}

INSTANTIATE_TEST_SUITE_P(
    FourPositions, BalloonMask,
    ::testing::Values(MaskCase{"TopLeft", TPbHintControl::taLeftJustify, TPbHintControl::tlTop},
                      MaskCase{"TopRight", TPbHintControl::taRightJustify, TPbHintControl::tlTop},
                      MaskCase{"BottomLeft", TPbHintControl::taLeftJustify, TPbHintControl::tlBottom},
                      MaskCase{"BottomRight", TPbHintControl::taRightJustify, TPbHintControl::tlBottom}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BalloonMaskWidth, NoPointerAt28PixelsOrLess) {
    for (const int width : {28, 29}) {
        // The outline is a pure calculation, so it is asked for directly and no window is needed.
        // 28 and 29 are the two sides of the limit.
        const QRegion shape = TPbHintControl::BalloonOutline(width, 80, 17, 26, 9, true, false, 13);
        // The strip covers rows -5 to 8 and the body starts at row 9, the pointer height, so only
        // a pointer can leave anything in it.
        const QRegion aboveBody = shape & QRegion(0, -5, width, 5 + 9);
        EXPECT_EQ(aboveBody.isEmpty(), width == 28) << width;
    }
}

TEST(BalloonPaint, BodyInColourFramedInInfoText) {
    TPbBalloonHintControl hint;
    hint.setFont(ninePoint());
    hint.setColor(clYellow);
    const QRect r = hint.CalcHintRect(400, QStringLiteral("Colour"));
    hint.ActivateHint(r.translated(100, 100), QStringLiteral("Colour"));
    // grab() has the widget paint itself into an image, so the colours do not depend on what else
    // is on the screen.
    const QImage img = hint.grab().toImage();
    const int B = hint.BalloonYPos();
    // Half way down the body alone, without the pointer's band: with a height of 40 and a pointer
    // of 9 this is 9 + 31 / 2 = 24. That keeps the probe clear of the rounded corners.
    const int midY = B + (r.height() - B) / 2;
    EXPECT_EQ(img.pixelColor(win(0, midY)), toQColor(clInfoText)); // frame on the body's left side
    EXPECT_EQ(img.pixelColor(win(1, midY)), QColor(Qt::yellow));
    EXPECT_EQ(img.pixelColor(win(hint.TriangleLeft() + 1, B - 2)), QColor(Qt::yellow)); // inside the pointer
    hint.ReleaseHandle();
}

// Handler calls and Closed signals are counted separately, because a click on the body must raise
// only the first and the close button only the second.
class HintClicks : public ::testing::Test {
protected:
    void SetUp() override {
        hint.setFont(ninePoint());
        hint.setOnClick([this](QObject* sender) {
            EXPECT_EQ(sender, &hint);
            ++clicks;
        });
        connect();
    }
    void connect() {
        QObject::connect(&hint, &TPbHintControl::Closed, [this] { ++closed; });
    }
    void show(const QString& text = QStringLiteral("Title|Click me")) {
        // Measuring comes first because the pointer and the close button are placed from its
        // results; translated() keeps the offset that the measured rectangle already has.
        const QRect r = hint.CalcHintRect(400, text);
        hint.ActivateHint(r.translated(200, 200), text);
        ASSERT_TRUE(hint.isVisible());
    }
    TPbBalloonHintControl hint;
    int clicks = 0;
    int closed = 0;
};

TEST_F(HintClicks, BodyClickCallsHandlerAndStaysCloseButtonCloses) {
    show();
    const QRect close = hint.CloseButtonRect();
    ASSERT_FALSE(close.isEmpty());
    // The button is as large as the style's small icon: 16 x 16 at 16 px, 24 x 24 at 24 px.
    EXPECT_EQ(close.size(), QSize(16, 16) * (hint.style()->pixelMetric(QStyle::PM_SmallIconSize) / 16.0));
    // QRect::right() is the last column inside the rectangle, hence the + 1. In a window 200 wide
    // the button ends at 194.
    EXPECT_EQ(close.right() + 1, hint.width() - 2 - 4);
    EXPECT_EQ(close.top(), 2 + hint.BalloonYPos());

    click(&hint, win(20, hint.height() / 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(hint.isVisible());

    // The button counts one pixel larger to the left and top.
    click(&hint, win(close.left() - 1, close.top() - 1));
    // The close button's click does not reach the handler, so the count stays at 1. Closing also
    // empties title and text, so a caller that needs them has to read them before.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(hint.Hint().isEmpty());
    EXPECT_TRUE(hint.Title().isEmpty());

    // The object stays and shows again; a click on the button's centre closes it as well.
    show();
    click(&hint, win(hint.CloseButtonRect().center().x(), hint.CloseButtonRect().center().y()));
    EXPECT_FALSE(hint.isVisible());
    EXPECT_EQ(clicks, 1);
}

TEST_F(HintClicks, WithClickHandlerMouseLeavingKeepsItOpen) {
    show();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&hint, &leave);
    // A plain hint closes some time after the pointer leaves, so a check made at once would prove
    // nothing. The wait has to run out with the hint still visible.
    EXPECT_FALSE(pumpUntil([&] { return !hint.isVisible(); }, 400));
}

TEST(HintClose, WithoutHandlerAnyClickOrLeavingCloses) {
    TPbBalloonHintControl hint;
    const QString text = QStringLiteral("plain");
    const QRect r = hint.CalcHintRect(400, text).translated(100, 100);
    hint.ActivateHint(r, text);
    // An empty rectangle means there is no close button: it comes with a click handler, and
    // without one a click on the body closes the hint.
    EXPECT_TRUE(hint.CloseButtonRect().isEmpty());
    click(&hint, win(20, hint.height() / 2));
    EXPECT_FALSE(hint.isVisible());

    hint.ActivateHint(r, text);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&hint, &leave);
    EXPECT_TRUE(hint.isVisible()); // not at once
    EXPECT_TRUE(pumpUntil([&] { return !hint.isVisible(); }));

    // With a pause set, the hint closes without any event being sent to it.
    hint.setHintHidePause(150);
    hint.ActivateHint(r, text);
    EXPECT_TRUE(pumpUntil([&] { return !hint.isVisible(); }));

    // A change of the desktop's settings closes a plain hint, not one with a click handler.
    hint.setHintHidePause(0);
    // From here on the events are sent directly and no event loop runs in between, so it is the
    // theme change and not a timer that closes the hint.
    hint.ActivateHint(r, text);
    QEvent themeChange(QEvent::ThemeChange);
    QApplication::sendEvent(&hint, &themeChange);
    EXPECT_FALSE(hint.isVisible());
    hint.setOnClick([](QObject*) {});
    hint.ActivateHint(r, text);
    QApplication::sendEvent(&hint, &themeChange);
    EXPECT_TRUE(hint.isVisible());
    hint.ReleaseHandle();
}

TEST(HintClose, ClosesButtonFallbackDrawnWithoutStyle) {
    TPbHintControl hint;
    hint.setOnClick([](QObject*) {});
    // Without the theme the button is painted from the fixed system colours, which makes its
    // pixels predictable; a style could draw it in any way.
    hint.setThemeEnabled(false);
    const QRect r = hint.CalcHintRect(400, QStringLiteral("box with button")).translated(100, 100);
    hint.ActivateHint(r, QStringLiteral("box with button"));
    const QImage img = hint.grab().toImage();
    const QRect b = hint.CloseButtonRect().translated(TPbHintControl::clientOrigin());
    EXPECT_EQ(img.pixelColor(b.topLeft()), toQColor(clBtnShadow));
    EXPECT_EQ(img.pixelColor(b.topLeft() + QPoint(1, 1)), toQColor(clBtnFace));
    EXPECT_EQ(img.pixelColor(b.center()), toQColor(clBtnText)); // the cross
    // Box style: a one-pixel window frame.
    EXPECT_EQ(img.pixelColor(0, img.height() / 2), toQColor(clWindowFrame));
    hint.ReleaseHandle();
}

TEST(HintWindow, NeverActivatesNorTakesFocusAndSitsInsideTheScreen) {
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    // Activation arrives through the event loop. Until the other window is active, the later check
    // that it kept the activation would have no meaning.
    ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &other; }));

    TPbBalloonHintControl hint;
    EXPECT_TRUE(hint.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(hint.testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QString text = QStringLiteral("edge");
    const QRect r = hint.CalcHintRect(400, text);
    // Asked for beyond the bottom-right corner: moved back in; 4 pixels taller than asked.
    hint.ActivateHint(r.translated(screen.right() - 5, screen.bottom() - 5), text);
    // The condition is never true, so this only runs the event loop for a while and gives a wrong
    // activation time to show up.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(QApplication::activeWindow(), &other);
    // On a 1280 x 1024 screen a measured 60 x 40 hint lands at x = 1280 - 60 = 1220 and y = 1024 -
    // 40 - 4 = 980 and is 60 x 44. The 4 extra pixels count when it is moved back in, or its lower
    // edge would leave the screen.
    EXPECT_EQ(hint.geometry(),
              QRect(screen.right() + 1 - r.width(), screen.bottom() + 1 - r.height() - 4, r.width(), r.height() + 4));

    // An empty rectangle only prepares the window.
    hint.ReleaseHandle();
    hint.ActivateHint(QRect(), text);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_EQ(hint.Hint(), text);
}

TEST(HintEffects, BoxSlidesBalloonAppearsAtOnceUnlessFading) {
    {
        EffectsGuard effects(/*animate*/ true, /*fade*/ false);
        TPbHintControl box;
        box.ActivateHint(box.CalcHintRect(300, QStringLiteral("box")).translated(50, 50), QStringLiteral("box"));
        EXPECT_TRUE(box.isAnimating());
        EXPECT_TRUE(pumpUntil([&] { return !box.isAnimating(); }));
        // The slide reveals the box through its mask, and an empty mask means that nothing is
        // clipped any more.
        EXPECT_TRUE(box.mask().isEmpty()); // fully revealed

        TPbBalloonHintControl balloon;
        balloon.ActivateHint(balloon.CalcHintRect(300, QStringLiteral("b")).translated(50, 50), QStringLiteral("b"));
        EXPECT_FALSE(balloon.isAnimating());
        EXPECT_TRUE(balloon.isVisible());
    }
    {
        EffectsGuard effects(true, true);
        TPbBalloonHintControl balloon;
        balloon.ActivateHint(balloon.CalcHintRect(300, QStringLiteral("b")).translated(50, 50), QStringLiteral("b"));
        // With both effects on the balloon fades: it is visible from the start, but below full
        // opacity until the animation ends.
        EXPECT_TRUE(balloon.isAnimating());
        EXPECT_LT(balloon.windowOpacity(), 1.0);
        EXPECT_TRUE(pumpUntil([&] { return !balloon.isAnimating(); }));
        EXPECT_DOUBLE_EQ(balloon.windowOpacity(), 1.0);
        // Fading out on close, then hidden.
        balloon.ReleaseHandle();
        // While fading is on, ReleaseHandle only starts the closing; the window stays visible
        // until the fade is over, so code that needs it gone has to wait.
        EXPECT_TRUE(balloon.isAnimating());
        EXPECT_TRUE(pumpUntil([&] { return !balloon.isVisible(); }));
    }
    {
        EffectsGuard effects(false, false);
        TPbHintControl box;
        box.ActivateHint(box.CalcHintRect(300, QStringLiteral("box")).translated(50, 50), QStringLiteral("box"));
        EXPECT_FALSE(box.isAnimating());
    }
}

TEST(BalloonToolTips, TooltipsOfTheApplicationAreBalloons) {
    PbBalloonToolTips* tips = installPbBalloonToolTips();
    ASSERT_NE(tips, nullptr);
    // A second install returns the same object. The tests therefore share it, and whatever one of
    // them sets on it stays for the next.
    EXPECT_EQ(installPbBalloonToolTips(), tips);
    TPbBalloonHintControl* balloon = tips->hintWindow();
    // Pointer events pass through the balloon to the widget below, so showing it near the cursor
    // does not take the pointer away from the widget it describes.
    EXPECT_TRUE(balloon->windowFlags() & Qt::WindowTransparentForInput);

    QWidget window;
    window.setToolTip(QStringLiteral("Title|Body text"));
    window.setGeometry(100, 100, 300, 200);
    auto* child = new QWidget(&window); // no tooltip of its own: the parent's is shown
    child->setGeometry(10, 10, 50, 50);
    window.show();

    const QPoint global = child->mapToGlobal(QPoint(5, 5));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), global);
    QApplication::sendEvent(child, &help);
    ASSERT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->Style(), tsBalloon);
    EXPECT_EQ(balloon->Title(), QStringLiteral("Title"));
    EXPECT_EQ(balloon->Hint(), QStringLiteral("Body text"));
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    // Measured again with the screen's width as the limit, to get the offset that the balloon
    // applied to its position.
    const QRect need = balloon->CalcHintRect(screenWidth, window.toolTip());
    // The balloon goes 20 px below the pointer position. The child's point (5, 5) is (115, 115) on
    // the screen, so with a measured offset of (-2, 0) the corner is at (113, 135).
    EXPECT_EQ(balloon->geometry().topLeft(), global + QPoint(0, 20) + need.topLeft());

    // A key press cancels it.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The key goes to the window and not to the balloon, so the tooltip object has to notice input
    // meant for other widgets.
    QApplication::sendEvent(&window, &key);
    EXPECT_TRUE(pumpUntil([&] { return !balloon->isVisible(); }));

    // The program's placement rule and its refusal of empty hints.
    tips->setShowHintHandler([](QString& hint, QPoint& pos, QWidget*) {
        // The handler gets text and position by reference and may change both; returning false
        // refuses the hint. Its shift comes before the 20 px drop: (400, 300) becomes (390, 300)
        // and then (390, 320), plus the measured offset.
        pos += QPoint(-10, 0);
        return !hint.startsWith(QLatin1String("skip"));
    });
    EXPECT_TRUE(tips->showHint(&window, QPoint(400, 300)));
    EXPECT_EQ(balloon->geometry().topLeft(), QPoint(400 - 10, 300 + 20) + need.topLeft());
    window.setToolTip(QStringLiteral("skip me"));
    // The balloon is still up from the call before, so a refusal must also take down what is
    // showing, not just decline the new hint.
    EXPECT_FALSE(tips->showHint(&window, QPoint(400, 300)));
    EXPECT_FALSE(balloon->isVisible());
    // The object outlives this test; a handler left in place would move every later balloon 10 px
    // to the left.
    tips->setShowHintHandler(nullptr);
}

TEST(BalloonToolTips, FollowsTheChangingHintAndLeavesWithTheCursor) {
    PbBalloonToolTips* tips = installPbBalloonToolTips();
    TPbBalloonHintControl* balloon = tips->hintWindow();
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    window.setToolTip(QStringLiteral("3 May"));
    window.show();
    QCursor::setPos(window.mapToGlobal(QPoint(50, 50)));
    // The rest depends on a real cursor position: the balloon stays while the cursor is over the
    // window and goes when it leaves. Where setPos has no effect the test is skipped instead of
    // failing.
    if (!window.rect().contains(window.mapFromGlobal(QCursor::pos()))) {
        GTEST_SKIP() << "this platform cannot place the cursor";
    }
    ASSERT_TRUE(tips->showHint(&window, QCursor::pos()));
    // No second showHint follows: the visible balloon has to pick up the widget's new tooltip by
    // itself while the event loop runs.
    window.setToolTip(QStringLiteral("憲法記念日"));
    EXPECT_TRUE(pumpUntil([&] { return balloon->Hint() == QStringLiteral("憲法記念日"); }));
    EXPECT_TRUE(balloon->isVisible());

    QCursor::setPos(QPoint(5, 5)); // outside the window
    EXPECT_TRUE(pumpUntil([&] { return !balloon->isVisible(); }));
}

} // namespace

namespace {

// Widgets that raise their own tooltips (item views and the like) call QToolTip::showText: the
// balloon takes those over too, and Qt's plain label goes away.
TEST(BalloonToolTips, TakesOverTooltipsRaisedThroughQToolTip) {
    PbBalloonToolTips* tips = installPbBalloonToolTips();
    TPbBalloonHintControl* balloon = tips->hintWindow();
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    window.show();
    const QPoint inside = window.mapToGlobal(QPoint(40, 40));
    // The cursor is put over the window first, since a balloon closes once the cursor is outside
    // its widget.
    QCursor::setPos(inside);

    QToolTip::showText(inside, QStringLiteral("<b>Item</b> tip"), &window);
    ASSERT_TRUE(balloon->isVisible());
    // The balloon receives the rich text without its tags.
    EXPECT_EQ(balloon->Hint(), QStringLiteral("Item tip"));
    // Qt's own label may go a little later than the balloon appears, so it is waited for; its
    // going must not take the balloon with it.
    EXPECT_TRUE(pumpUntil([] { return !QToolTip::isVisible(); }));
    EXPECT_TRUE(balloon->isVisible());

    QToolTip::showText(inside, QStringLiteral("Next item"), &window);
    // A second showText replaces the text at once, without hiding the balloon first or running the
    // event loop.
    EXPECT_EQ(balloon->Hint(), QStringLiteral("Next item"));
    tips->hideHint();
    EXPECT_FALSE(balloon->isVisible());
}

} // namespace
