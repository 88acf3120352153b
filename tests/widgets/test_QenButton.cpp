// The owner-drawn button as a person sees and uses it: the flat paging style, the standard
// dialog style's click area, and the font and colour sets.
#include "widgets/QenButton.h"

#include "qen_test_helpers.h"

#include <gtest/gtest.h>

using namespace qentest;

namespace {

constexpr TColor kFace = 0x202020;
constexpr TColor kLight = clLime;
constexpr TColor kDark = clRed;
constexpr TColor kText = clWhite;

// A paging button as the main window's control bar sets it up.
std::unique_ptr<TQenButton> makePagingButton() {
    auto b = std::make_unique<TQenButton>();
    b->SetCaption(QStringLiteral("<<"));
    b->SetStyle(bsIELike);
    b->Colors().SetColor(kFace);
    b->Colors().SetEdgeHighlight(kLight);
    b->Colors().SetEdgeShadow(kDark);
    TFont f;
    f.Name = QStringLiteral("ＭＳ Ｐゴシック");
    f.Height = -12;
    f.Color = kText;
    b->Fonts().SetFont(f);
    f.setBold(true);
    b->Fonts().SetMouseInFont(f);
    b->SetShowFocus(false);
    b->resize(40, 17);
    return b;
}

QRgb rgb(TColor c) {
    return rgbOf(toQColor(c));
}

int textPixels(const QImage& img) {
    return countPixels(img, img.rect(), [](QRgb p) { return p == rgb(kText); });
}

} // namespace

TEST(QenButtonFlat, EdgesOnlyUnderTheMouseAndBoldCaption) {
    auto b = makePagingButton();
    const QImage idle = grab(b.get());
    const int w = b->width();
    const int h = b->height();
    // Flat: the border is the face colour all round.
    for (QPoint p : {QPoint(0, 0), QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w - 1, h - 1), QPoint(w / 2, h - 1)}) {
        EXPECT_EQ(idle.pixel(p), rgb(kFace)) << p.x() << "," << p.y();
    }

    enter(b.get());
    ASSERT_TRUE(b->MouseIn());
    const QImage hot = grab(b.get());
    EXPECT_EQ(hot.pixel(0, 0), rgb(kLight));
    EXPECT_EQ(hot.pixel(w / 2, 0), rgb(kLight));
    EXPECT_EQ(hot.pixel(0, h / 2), rgb(kLight));
    EXPECT_EQ(hot.pixel(w - 1, h / 2), rgb(kDark));
    EXPECT_EQ(hot.pixel(w / 2, h - 1), rgb(kDark));
    // The bold mouse-over font puts clearly more ink on the caption.
    EXPECT_GT(textPixels(hot), textPixels(idle) + 3);

    leave(b.get());
    EXPECT_FALSE(b->MouseIn());
    EXPECT_EQ(grab(b.get()), idle);
}

TEST(QenButtonFlat, PressedIsSunkenAndCaptionMovesOneRightAndDown) {
    auto b = makePagingButton();
    // Same font in both states so only the press moves the caption.
    b->Fonts().SetMouseInFont(b->Fonts().Font());
    enter(b.get());
    const QImage hot = grab(b.get());
    const QRect inside = b->rect().adjusted(1, 1, -1, -1);
    const auto before = inkBox(hot, inside, rgb(kFace));
    ASSERT_TRUE(before);

    press(b.get(), QPoint(b->width() / 2, b->height() / 2));
    ASSERT_TRUE(b->isDown());
    const QImage down = grab(b.get());
    EXPECT_EQ(down.pixel(0, 0), rgb(kDark));
    EXPECT_EQ(down.pixel(b->width() - 1, b->height() / 2), rgb(kLight));
    const auto after = inkBox(down, inside, rgb(kFace));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->topLeft(), before->topLeft() + QPoint(1, 1));
    release(b.get(), QPoint(b->width() / 2, b->height() / 2));
}

struct ClickCase {
    const char* name;
    QPoint pressAt;
    QPoint releaseAt;
    bool clicks;
};

class QenButtonClickArea : public ::testing::TestWithParam<ClickCase> {};

// A dialog button with a 2-pixel raised bevel and a 1-pixel inner frame: 3 pixels on every side
// do not click.
TEST_P(QenButtonClickArea, OnlyTheInnerAreaClicks) {
    TQenButton b;
    b.resize(61, 25);
    b.SetCaption(QStringLiteral("OK"));
    b.SetBevelOuter(bvRaised);
    b.SetBevelWidth(2);
    b.SetFrameWidth(1);
    b.SetFrameHeight(1);
    int clicks = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++clicks; });
    const ClickCase& c = GetParam();
    press(&b, c.pressAt);
    release(&b, c.releaseAt);
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    EXPECT_FALSE(b.isDown());
}

INSTANTIATE_TEST_SUITE_P(Cases, QenButtonClickArea,
                         ::testing::Values(ClickCase{"InsideInside", {30, 12}, {30, 12}, true},
                                           ClickCase{"FirstInnerPixel", {3, 3}, {3, 3}, true},
                                           ClickCase{"PressOnBevel", {1, 12}, {1, 12}, false},
                                           ClickCase{"PressOnFrame", {30, 2}, {30, 2}, false},
                                           ClickCase{"ReleaseOnBevel", {30, 12}, {60, 12}, false},
                                           ClickCase{"ReleaseOnFrame", {30, 12}, {30, 22}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QenButtonClick, CodeAndKeyboardClicksPassAndDoubleClickIsAnotherPress) {
    TQenButton b;
    b.resize(61, 25);
    b.SetBevelOuter(bvRaised);
    b.SetBevelWidth(2);
    int clicks = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++clicks; });
    b.Click();
    EXPECT_EQ(clicks, 1);

    // Even after a release on the bevel was ignored, a click from code still goes through.
    press(&b, QPoint(30, 12));
    release(&b, QPoint(0, 12));
    b.Click();
    EXPECT_EQ(clicks, 2);

    doubleClick(&b, QPoint(30, 12));
    EXPECT_EQ(clicks, 4);

    // A click handler that clicks again does not run twice.
    QObject::connect(&b, &QPushButton::clicked, [&] { b.Click(); });
    b.Click();
    EXPECT_EQ(clicks, 5);
}

TEST(QenButtonMouse, EnterAndLeaveEventsAndReannounceOnMove) {
    TQenButton b;
    b.resize(40, 17);
    int entered = 0;
    int left = 0;
    b.OnMouseEnter = [&](QObject* s) {
        EXPECT_EQ(s, &b);
        ++entered;
    };
    b.OnMouseLeave = [&](QObject*) { ++left; };
    enter(&b);
    EXPECT_EQ(entered, 1);
    move(&b, QPoint(5, 5));
    EXPECT_EQ(entered, 2);
    // Not while a button is held.
    move(&b, QPoint(6, 5), Qt::LeftButton);
    EXPECT_EQ(entered, 2);
    leave(&b);
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(b.MouseIn());
}

TEST(QenButtonStd, EdgesOfAStandardButton) {
    TQenButton b;
    b.resize(61, 25);
    b.Colors().SetEdgeHighlight(kLight);
    b.Colors().SetEdgeShadow(kDark);
    const QImage img = grab(&b);
    const int w = b.width();
    const int h = b.height();
    EXPECT_EQ(img.pixel(0, h / 2), rgb(kLight));            // outer left
    EXPECT_EQ(img.pixel(w / 2, 0), rgb(kLight));            // outer top
    EXPECT_EQ(img.pixel(w - 1, h / 2), rgb(clWindowFrame)); // outer right
    EXPECT_EQ(img.pixel(w - 2, h / 2), rgb(kDark));         // inner right
    EXPECT_EQ(img.pixel(w / 2, h - 2), rgb(kDark));         // inner bottom
    EXPECT_EQ(img.pixel(1, h / 2), rgb(cl3DLight));         // inner left on a button-face button

    // Under the mouse the outer right and bottom lines take the mouse-over frame colour.
    b.Colors().SetMouseInFrameColor(clBlue);
    enter(&b);
    const QImage hot = grab(&b);
    EXPECT_EQ(hot.pixel(w - 1, h / 2), rgb(clBlue));
    EXPECT_EQ(hot.pixel(w / 2, h - 1), rgb(clBlue));

    // Disabled: the face is the button face whatever the colour set says.
    b.Colors().SetColor(clTeal);
    b.setEnabled(false);
    EXPECT_EQ(grab(&b).pixel(w / 2, 4), rgb(clBtnFace));
}

TEST(QenButtonSets, FontsFollowTheNormalFontUnlessGivenTheirOwn) {
    TQenButton b;
    TFont f = b.Fonts().Font();
    f.Height = -12;
    b.Fonts().SetFont(f);
    EXPECT_EQ(b.Fonts().MouseInFont().Height, -12);
    EXPECT_EQ(b.Fonts().FocusFont().Height, -12);

    TFont over = b.Fonts().MouseInFont();
    over.Height = -20;
    over.setBold(true);
    b.Fonts().SetMouseInFont(over);
    f.Height = -14;
    f.Name = QStringLiteral("Other");
    b.Fonts().SetFont(f);
    EXPECT_EQ(b.Fonts().MouseInFont().Height, -20); // its own size stays
    EXPECT_TRUE(b.Fonts().MouseInFont().bold());    // and its own style
    EXPECT_EQ(b.Fonts().MouseInFont().Name, QStringLiteral("Other"));
    EXPECT_EQ(b.Fonts().FocusFont().Height, -14);
}

TEST(QenButtonSets, FaceColourCarriesTheMouseOverColourOnlyWhileEqual) {
    TQenButton b;
    b.Colors().SetColor(clWindowText);
    EXPECT_EQ(b.Colors().MouseInColor(), clWindowText);
    b.Colors().SetMouseInColor(clNavy);
    b.Colors().SetColor(clBlack);
    EXPECT_EQ(b.Colors().MouseInColor(), clNavy);
}
