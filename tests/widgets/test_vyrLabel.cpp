// The rotated label and the gradient bar, drawn on the offscreen platform and read back as pixels.
#include "widgets/GradationControl.h"
#include "widgets/UserMessage.h"
#include "widgets/vyrLabel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>

#include <gtest/gtest.h>

#include "OwnWidgetsPrint.h"

namespace {

// Captures the message boxes and beeps for the lifetime of a test.
struct MessageSpy {
    // Only the text of a box is kept; the first argument of the hook is dropped, so a test can
    // check what was said but not under which title.
    QStringList messages;
    int beeps = 0;
    MessageSpy() {
        // Both hooks capture this spy by address, so it has to stay where it was built for as long
        // as they are set.
        setMessageHookForTesting([this](const QString&, const QString& text) { messages << text; });
        setBeepHookForTesting([this] { ++beeps; });
    }
    // Empty hooks replace the lambdas before the spy goes away; left in place, the next message or
    // beep would write through a dangling pointer.
    ~MessageSpy() {
        setMessageHookForTesting({});
        setBeepHookForTesting({});
    }
};

// Bounding box of the pixels that differ from the background.
QRect inkBounds(const QImage& img, QRgb background) {
    // A default QRect is null, and uniting it with another rectangle gives just that other one.
    // The first ink pixel therefore sets the box, and an image without ink returns a rectangle for
    // which isEmpty() is true.
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // The mask drops the alpha byte, so only red, green and blue decide what counts as
            // ink.
            if ((img.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// White letters on the black label of the fixture make even a faint edge pixel differ from the
// background, so the measured box covers the smoothed outline too.
TFont labelFont() {
    TFont f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.Height = -14;
    f.Color = clWhite;
    return f;
}

// ---------------------------------------------------------------------------------------------

struct OriginCase {
    const char* name;
    int angle;
    // Edge the caption belongs to: 0 left, 1 top, 2 right, 3 bottom. The value 9 is used
    // throughout these tests for a centred caption.
    int tag;
    QSize label;
    // The point the painter is moved to before it is turned by the angle. It is the corner where
    // the text starts, not the top left of the turned box: at 90 degrees it lies at the lower end
    // of the caption.
    QPoint expected;
};

// Caption 60 x 13 pixels, the letter "i" 3 x 13.
class TextOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(TextOriginTest, StartPointFollowsTheEdge) {
    const OriginCase& c = GetParam();
    EXPECT_EQ(TvyrLabel::TextOrigin(c.angle, c.tag, c.label, QSize(60, 13), QSize(3, 13)), c.expected);
}

// The rounded half height of 6 recurs in the edge cases: across a label 20 pixels thick, 10 - 6 =
// 4 for top_0, bottom_0 and right_90, and 10 + 6 = 16 for left_270, where the turned text extends
// to the left of its origin. Along the edge, right_90 starts at 100 - 3 = 97.
INSTANTIATE_TEST_SUITE_P(Placement, TextOriginTest,
                         ::testing::Values(
                             // Centred: 6.5 rounds to the even 6.
                             OriginCase{"centred_0", 0, 9, QSize(100, 20), QPoint(50 - 30, 10 - 6)},
                             OriginCase{"centred_90", 90, 9, QSize(20, 100), QPoint(10 - 6, 50 + 30)},
                             OriginCase{"centred_270", 270, 9, QSize(20, 100), QPoint(10 + 6, 50 - 30)},
                             // Left edge (Tag 0): the text starts one "i" below the top when read downwards.
                             OriginCase{"left_270", 270, 0, QSize(20, 100), QPoint(16, 3)},
                             OriginCase{"left_0", 0, 0, QSize(100, 20), QPoint(20, -13)},
                             // Top and bottom edges: one "i" in from the left.
                             OriginCase{"top_0", 0, 1, QSize(100, 20), QPoint(3, 4)},
                             OriginCase{"bottom_0", 0, 3, QSize(100, 20), QPoint(3, 4)},
                             // Right edge (Tag 2): read upwards, starting one "i" above the bottom.
                             OriginCase{"right_90", 90, 2, QSize(20, 100), QPoint(4, 97)},
                             OriginCase{"right_360", 360, 2, QSize(100, 20), QPoint(20, 7)}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

class VyrLabelTest : public ::testing::Test {
protected:
    // The label has no parent, so it is a window of its own, and GoogleTest builds a new one for
    // each test. Angles and tags set in one test do not reach the next.
    TvyrLabel label;
    void SetUp() override {
        label.SetFont(labelFont());
        label.SetColor(clBlack);
        label.SetCaption(QStringLiteral("Orvane"));
    }
    // Assumes the label's colour is still the black from SetUp; with another colour every
    // background pixel would count as ink. grab() renders the label itself, so it need not be
    // shown first.
    QRect ink() { return inkBounds(label.grab().toImage(), qRgb(0, 0, 0)); }
    // Measured from the font really in use, unlike the fixed 3 x 13 letter of the TextOrigin
    // cases, because these tests compare with drawn pixels.
    int letterIWidth() { return QFontMetrics(labelFont().toQFont()).horizontalAdvance(QStringLiteral("i")); }
    int captionWidth() { return QFontMetrics(labelFont().toQFont()).horizontalAdvance(QStringLiteral("Orvane")); }
};

TEST_F(VyrLabelTest, AngleZeroAtTopEdgeStartsNearLeftAndIsCentredVertically) {
    label.resize(120, 24);
    label.SetTag(1);
    const QRect r = ink();
    ASSERT_FALSE(r.isEmpty());
    // The origin is exact, but the first letter has its own side bearing and smoothed edges, hence
    // the tolerance of a few pixels here and in the tests below.
    EXPECT_NEAR(r.left(), letterIWidth(), 2);
    EXPECT_NEAR(r.center().y(), 12, 3);
    EXPECT_NEAR(r.width(), captionWidth(), 3);
}

TEST_F(VyrLabelTest, Angle270AtLeftEdgeReadsDownFromTheTop) {
    label.resize(24, 120);
    label.SetTag(0);
    label.SetAngle(270);
    // SetAngle can refuse a value without failing, so the angle is confirmed before any pixel is
    // measured; an upright caption would make the checks below meaningless.
    ASSERT_EQ(label.Angle(), 270);
    const QRect r = ink();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_NEAR(r.top(), letterIWidth(), 2);
    EXPECT_NEAR(r.height(), captionWidth(), 3); // turned: the caption runs down the label
    EXPECT_NEAR(r.center().x(), 12, 3);
}

TEST_F(VyrLabelTest, Angle90AtRightEdgeReadsUpFromTheBottom) {
    label.resize(24, 120);
    label.SetTag(2);
    label.SetAngle(90);
    const QRect r = ink();
    ASSERT_FALSE(r.isEmpty());
    // QRect::bottom() is the last row inside the box, so 1 is added to get the edge behind it,
    // which should lie one "i" above the lower end of the label at 120.
    EXPECT_NEAR(r.bottom() + 1, 120 - letterIWidth(), 2);
    EXPECT_NEAR(r.height(), captionWidth(), 3);
    EXPECT_NEAR(r.center().x(), 12, 3);
}

TEST_F(VyrLabelTest, CentredCaptionStaysCentredAsItsWidthChanges) {
    // Where the width moves the text (centred, at any angle) each caption is measured anew;
    // along an edge it starts one "i" in, whatever its width.
    struct Case {
        int angle;
        int tag;
        QSize size;
    };
    for (const Case& c : {Case{0, 9, QSize(200, 24)}, Case{90, 9, QSize(24, 200)}, Case{270, 9, QSize(24, 200)},
                          Case{270, 0, QSize(24, 200)}}) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " tag " << c.tag);
        label.resize(c.size);
        label.SetTag(c.tag);
        label.SetAngle(c.angle);
        // Only the case at angle 0 runs along the width; the cases at 90 and 270 are measured
        // along the height.
        const bool across = c.angle == 0;
        const int extent = across ? c.size.width() : c.size.height();
        // The same label takes the short caption and then the long one, so a width remembered from
        // the first would show as an off-centre second.
        for (const QString& caption : {QStringLiteral("Orvane"), QStringLiteral("Orvane - 12:34:56 wide")}) {
            label.SetCaption(caption);
            const QRect r = ink();
            ASSERT_FALSE(r.isEmpty());
            const int from = across ? r.left() : r.top();
            const int to = across ? r.right() + 1 : r.bottom() + 1;
            const int length = QFontMetrics(labelFont().toQFont()).horizontalAdvance(caption);
            EXPECT_NEAR(to - from, length, 3);
            if (c.tag == 9) {
                // With an extent of 200 and a caption 40 long, from is 80 and to is 120, which
                // leaves 80 on both sides.
                EXPECT_NEAR(from, extent - to, 3); // as much room before as after
            } else {
                EXPECT_NEAR(from, letterIWidth(), 2);
            }
        }
    }
}

TEST_F(VyrLabelTest, OutOfRangeAnglesAreIgnoredAnd360DrawsLikeZero) {
    label.resize(120, 24);
    label.SetTag(1);
    const QImage atZero = label.grab().toImage();
    // Starting from 90 makes a refusal visible: limiting 361 to 360, or falling back to 0, would
    // both change the angle read back.
    label.SetAngle(90);
    label.SetAngle(361);
    EXPECT_EQ(label.Angle(), 90);
    label.SetAngle(-1);
    EXPECT_EQ(label.Angle(), 90);
    label.SetAngle(360);
    EXPECT_EQ(label.Angle(), 360);
    // Whole pictures are compared, so the way from 0 over 90 to 360 must leave no trace in the
    // drawing.
    EXPECT_EQ(label.grab().toImage(), atZero);
}

TEST_F(VyrLabelTest, AutoSizeFollowsCaptionAndAngleOnlyWhileOn) {
    label.SetFont(labelFont());
    label.SetCaption(QStringLiteral("Orvane"));
    // A size no caption could need, so the size checked next can only come from switching AutoSize
    // on.
    label.resize(5, 5);
    const QFontMetrics fm(labelFont().toQFont());
    const QSize text(fm.horizontalAdvance(QStringLiteral("Orvane")), fm.height());
    label.SetAutoSize(true);
    EXPECT_EQ(label.size(), text);
    label.SetAngle(90);
    // A quarter turn swaps the sides: the advance of the text becomes the height and the line
    // height becomes the width.
    EXPECT_EQ(label.size(), text.transposed());
    label.SetCaption(QStringLiteral("Orvane#A"));
    // At 90 degrees a longer caption makes the label taller, which is why the advance is compared
    // with the height.
    EXPECT_EQ(label.height(), fm.horizontalAdvance(QStringLiteral("Orvane#A")));
    label.SetAutoSize(false);
    const QSize kept = label.size();
    label.SetCaption(QStringLiteral("Orvane#A - 12:00:00"));
    EXPECT_EQ(label.size(), kept);
}

TEST_F(VyrLabelTest, SettingTheSameCaptionDoesNotRepaint) {
    // The tab's clock sets the caption at every idle pass; a repaint for an unchanged text would
    // bring the next pass at once and keep the program busy.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // The comparison adds 1 for a paint event and 0 for others. Returning false passes the
            // event on, so the label still paints as usual.
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    label.resize(80, 20);
    label.SetCaption(QStringLiteral("Orvane - 12:00:00"));
    label.show();
    // Delivers the paints caused by showing the label before the filter is installed; otherwise
    // they would be counted against the unchanged caption.
    QApplication::processEvents();
    label.installEventFilter(&counter);
    label.SetCaption(QStringLiteral("Orvane - 12:00:00"));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    // The counterpart to the check above: a changed text must be counted, which proves that the
    // zero did not come from a filter that sees nothing.
    label.SetCaption(QStringLiteral("Orvane - 12:00:01"));
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    label.removeEventFilter(&counter);
}

TEST_F(VyrLabelTest, CaptionsSetWhileHiddenAreDrawnOnceShown) {
    // A hidden label takes new captions without working out what changed; shown again, it
    // draws the last caption whole, like a label that only ever had it.
    label.resize(200, 24);
    label.SetTag(1);
    label.show();
    // The label has to be painted once before it is hidden, so that the captions set meanwhile
    // follow a picture already on screen.
    QApplication::processEvents();
    label.hide();
    label.SetCaption(QStringLiteral("Orvane - 12:00:00"));
    label.SetCaption(QStringLiteral("Orvane - 12:00:01"));
    label.show();
    QApplication::processEvents();

    // The reference label goes straight to the last caption and is never shown, so it has no
    // earlier text that could leave remains.
    TvyrLabel fresh;
    fresh.SetFont(labelFont());
    fresh.SetColor(clBlack);
    fresh.SetCaption(QStringLiteral("Orvane - 12:00:01"));
    fresh.resize(200, 24);
    fresh.SetTag(1);
    EXPECT_EQ(label.grab().toImage(), fresh.grab().toImage());
    // Ticking on from there repaints only as the shown label would.
    label.SetCaption(QStringLiteral("Orvane - 12:00:02"));
    fresh.SetCaption(QStringLiteral("Orvane - 12:00:02"));
    EXPECT_EQ(label.grab().toImage(), fresh.grab().toImage());
}

// Captions drawn ahead (a clock's next seconds) and then shown leave in the window's picture what
// a full paint of each shows, through a minute's change and in a second minute whose seconds'
// pictures are the first minute's kept ones (where the pieces around them differ, they must not).
TEST_F(VyrLabelTest, CaptionsDrawnAheadShowWhatAFullPaintShows) {
    label.SetAngle(270);
    label.SetTag(0);
    // The low byte is red, so this is red 0x40, green 0x30 and blue 0x20.
    label.SetColor(TColor(0x00203040));
    label.resize(15, 240);
    label.show();
    const QString day = QStringLiteral("Orvane - (令8)2026/12/16 ");
    // Each call builds a new label, so the reference owes nothing to pieces or pictures kept by
    // the label under test. The conversion matters because QImage only compares equal when the
    // formats match too.
    auto fullPaint = [&](const QString& caption) {
        TvyrLabel fresh;
        fresh.SetFont(labelFont());
        fresh.SetColor(TColor(0x00203040));
        fresh.SetCaption(caption);
        fresh.SetAngle(270);
        fresh.SetTag(0);
        fresh.resize(label.size());
        return fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (const char* minute : {"12:34:", "12:35:", "13:45:"}) {
        // Sets the caption the next ones are drawn against and lets it reach the window. Second 57
        // is prepared as the step from 56, second 58 as the step from 57, and so on.
        label.SetCaption(day + QLatin1String(minute) + QStringLiteral("56"));
        QApplication::processEvents();
        QStringList next;
        for (const char* second : {"57", "58", "59"}) {
            next << day + QLatin1String(minute) + QLatin1String(second);
        }
        const QList<TvyrLabel::DrawnAhead> ahead = label.DrawAhead(next);
        ASSERT_EQ(ahead.size(), next.size());
        // The list has to be shown in its own order, since each picture fits only on top of the
        // caption before it.
        for (const TvyrLabel::DrawnAhead& d : ahead) {
            ASSERT_TRUE(label.ShowDrawnAhead(d)) << d.caption.toStdString();
            EXPECT_EQ(label.Caption(), d.caption);
            const QImage full = fullPaint(d.caption);
            // Reads what is in the window, where label.grab() would have the label paint itself
            // again. No events are processed after ShowDrawnAhead, so the picture must have
            // reached the window within that call.
            const QImage window =
                label.screen()->grabWindow(label.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(window == full) << d.caption.toStdString();
            // The area is in label coordinates, so the same rectangle cut from the full paint must
            // match the prepared picture pixel for pixel.
            EXPECT_TRUE(d.picture.convertToFormat(QImage::Format_RGB32) == full.copy(d.area))
                << d.caption.toStdString();
            // The caption runs down the label at 270 degrees, so the share of it that was redrawn
            // shows in the height: less than 120 of the 240 pixels.
            EXPECT_LT(d.area.height(), label.height() / 2) << "only the changed seconds are drawn";
        }
    }
}

TEST_F(VyrLabelTest, ACaptionDrawnAheadIsRefusedOutOfTurnOrInOtherLooks) {
    label.resize(200, 24);
    label.show();
    label.SetCaption(QStringLiteral("Orvane - 12:00:00"));
    QApplication::processEvents();
    QList<TvyrLabel::DrawnAhead> ahead =
        label.DrawAhead({QStringLiteral("Orvane - 12:00:01"), QStringLiteral("Orvane - 12:00:02")});
    ASSERT_EQ(ahead.size(), 2);
    EXPECT_EQ(label.Caption(), "Orvane - 12:00:00") << "drawing ahead changes nothing shown";
    // The second picture follows 12:00:01, which is not on the label yet, so it must be refused
    // while 12:00:00 is shown.
    EXPECT_FALSE(label.ShowDrawnAhead(ahead[1])) << "out of turn";
    label.SetColor(clNavy);
    EXPECT_FALSE(label.ShowDrawnAhead(ahead[0])) << "drawn in the old colour";
    EXPECT_EQ(label.Caption(), "Orvane - 12:00:00");
    // Drawn again in the new colour, so the refusal that follows can only be due to the caption
    // and not to the looks.
    ahead = label.DrawAhead({QStringLiteral("Orvane - 12:00:01")});
    label.SetCaption(QStringLiteral("Orvane - 12:00:05"));
    EXPECT_FALSE(label.ShowDrawnAhead(ahead[0])) << "the caption moved on";
    // Labels drawn from more than themselves are not drawn ahead.
    label.SetParentColor(true);
    EXPECT_TRUE(label.DrawAhead({QStringLiteral("x")}).isEmpty());
}

// The caption is drawn in pieces shaped on their own (a clock's recur from tick to tick): what
// reaches the screen must be what drawing the whole text at once shows, upright and turned, with
// digits next to letters, slashes, colons, brackets, Japanese and a second font for it.
TEST_F(VyrLabelTest, ACaptionInPiecesIsDrawnAsTheWholeText) {
    const QFont font = labelFont().toQFont();
    const QFontMetrics fm(font);
    struct Case {
        int angle;
        int tag;
        QSize size;
    };
    for (const Case& c : {Case{0, 1, QSize(420, 24)}, Case{270, 0, QSize(24, 420)}, Case{90, 2, QSize(24, 420)}}) {
        label.resize(c.size);
        label.SetTag(c.tag);
        label.SetAngle(c.angle);
        // The captions probe where a text may be cut: kerned pairs such as AV and To, letters
        // against digits, a combining accent that must stay with the x or 1 before it, and an
        // emoji made of two UTF-16 units that must not be separated.
        for (const QString& caption :
             {QStringLiteral("Orvane - R08/12/15(火) 23:34:55"), QStringLiteral("Orvane - 2026/12/15 09:05:07.250"),
              QStringLiteral("Orvane - 書式エラー"), QStringLiteral("AV1 To7 fi4 Ta:47 Ty/1 W.0 L7 r,9 11:11"),
              QStringLiteral("令和8年12月15日(火) 0時1分"), QStringLiteral("x\u0301 1\u0301"),
              QStringLiteral("2\U0001F600 3")}) {
            SCOPED_TRACE(testing::Message() << "angle " << c.angle << " caption " << caption.toStdString());
            label.SetCaption(caption);
            const QSize text(fm.horizontalAdvance(caption), fm.height());
            // The reference takes its start point from the label's own TextOrigin, so this test
            // compares only how the text is drawn; where it is placed is checked by the TextOrigin
            // cases.
            const QPoint origin =
                TvyrLabel::TextOrigin(c.angle, c.tag, c.size, text, QSize(fm.horizontalAdvance(u'i'), fm.height()));
            QImage whole(c.size, QImage::Format_ARGB32_Premultiplied);
            whole.fill(Qt::black);
            {
                QPainter p(&whole);
                p.setFont(font);
                p.setPen(Qt::white);
                p.translate(origin);
                // QPainter turns clockwise for positive angles while the label's angles run the
                // other way, hence the minus: 90 reads upwards and 270 downwards.
                p.rotate(-c.angle);
                // drawText takes the baseline, so moving down by the ascent puts the top of the
                // line at the origin.
                p.drawText(QPoint(0, fm.ascent()), caption);
            }
            EXPECT_EQ(label.grab().toImage().convertToFormat(QImage::Format_RGB32),
                      whole.convertToFormat(QImage::Format_RGB32));
        }
    }
}

// A label shown for long goes through far more pieces than it keeps: the shaped pieces it drops
// are shaped again, and what it draws stays what a new label draws.
TEST_F(VyrLabelTest, MorePiecesThanAreKeptStillDrawTheCaption) {
    label.resize(24, 200);
    label.SetTag(0);
    label.SetAngle(270);
    label.show();
    TvyrLabel fresh;
    fresh.SetFont(labelFont());
    fresh.SetColor(clBlack);
    fresh.resize(24, 200);
    fresh.SetTag(0);
    fresh.SetAngle(270);
    // The steps of 7 give 100 captions with changing numbers; for i = 140 the text ends in
    // "140:420 20".
    for (int i = 0; i < 700; i += 7) {
        const QString caption = QStringLiteral("Orvane - %1:%2 %3").arg(i).arg(i * 3).arg(i % 60);
        label.SetCaption(caption);
        // Lets each caption be painted on its own; without it the repaints could merge and most
        // captions would never be drawn.
        QApplication::processEvents();
        // True for every 20th caption, five in all. The fresh label receives only those, so it
        // goes through far fewer pieces than the label it is compared with.
        if (i % 140 == 0) {
            fresh.SetCaption(caption);
            EXPECT_EQ(label.grab().toImage(), fresh.grab().toImage()) << caption.toStdString();
        }
    }
}

TEST_F(VyrLabelTest, BitmapFontRefusesTurningWithBeepAndMessage) {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(ORVANE_FIXTURES "/widgets/testbitmap.bdf"));
    // addApplicationFont returns -1 when the file cannot be loaded, and the family lookup below
    // needs a valid id.
    ASSERT_GE(id, 0);
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    TFont bitmap;
    bitmap.Name = family;
    bitmap.Height = -13;
    // Confirms both kinds of font before the refusal is tested: the fixture must not count as
    // TrueType and the usual font must, or the result would say nothing about SetAngle.
    ASSERT_FALSE(TvyrLabel::IsTrueTypeFont(bitmap.toQFont()));
    ASSERT_TRUE(TvyrLabel::IsTrueTypeFont(labelFont().toQFont()));
    label.SetFont(bitmap);

    MessageSpy spy;
    label.SetAngle(90);
    EXPECT_EQ(label.Angle(), 0);
    EXPECT_EQ(spy.beeps, 1);
    EXPECT_EQ(spy.messages,
              QStringList{QStringLiteral("The Angle property is applicable for the TrueType fonts only")});
    label.SetAngle(0); // upright text is fine with any font
    EXPECT_EQ(spy.beeps, 1);
    QFontDatabase::removeApplicationFont(id);
}

TEST_F(VyrLabelTest, CoolShadowIsDrawnAtTheDepthOffset) {
    label.resize(120, 30);
    label.SetTag(9);
    // Black letters on white with a red shadow give three colours that can be told apart pixel by
    // pixel.
    label.SetFont([] {
        TFont f = labelFont();
        f.Color = clBlack;
        return f;
    }());
    label.SetColor(clWhite);
    label.Effect3D()->SetShadowedColor(clRed);
    label.Effect3D()->SetOrientation(vyrRightBottom);
    label.Effect3D()->SetDepth(3);
    const QImage img = label.grab().toImage();
    QRect red;
    QRect dark;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Only nearly pure red and nearly black pixels are taken; the blended ones at the
            // edges of the letters would blur the two boxes.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                red |= QRect(x, y, 1, 1);
            } else if (c.red() < 60 && c.green() < 60 && c.blue() < 60) {
                dark |= QRect(x, y, 1, 1);
            }
        }
    }
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(dark.isEmpty());
    // The right and lower edges are compared because the shadow sticks out there, while at the
    // left and top the letters lie over it. A depth of 3 to the lower right should move both edges
    // by 3.
    EXPECT_NEAR(red.right() - dark.right(), 3, 1);
    EXPECT_NEAR(red.bottom() - dark.bottom(), 3, 1);
}

TEST_F(VyrLabelTest, GlyphFillsTheLettersWithThePicture) {
    label.resize(120, 30);
    label.SetTag(9);
    // Far smaller than the caption, so the picture has to cover the letters beyond its own 4 x 4
    // pixels.
    QPixmap tile(4, 4);
    tile.fill(QColor(0, 0, 255));
    label.SetGlyph(tile);
    const QImage img = label.grab().toImage();
    int blue = 0;
    int white = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    }
    EXPECT_GT(blue, 20);
    EXPECT_EQ(white, 0); // the font colour is not drawn over the picture
}

TEST_F(VyrLabelTest, TransparentLabelLetsTheParentShowThrough) {
    QWidget parent;
    parent.resize(140, 40);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(0, 200, 0));
    parent.setPalette(pal);
    // The parent owns the label and deletes it when it goes out of scope at the end of the test.
    auto* l = new TvyrLabel(&parent);
    l->setGeometry(10, 5, 120, 30);
    l->SetFont(labelFont());
    l->SetColor(clBlack);
    l->SetCaption(QStringLiteral("Orvane"));
    l->SetTag(9);
    l->SetTransparent(true);
    // The parent is grabbed, not the label, so the picture holds the parent's background with the
    // label drawn over it.
    const QImage img = parent.grab().toImage();
    // This is point (2, 2) of the label, which starts at (10, 5). Black here would mean that the
    // label had filled its own colour.
    EXPECT_EQ(img.pixelColor(12, 7), QColor(0, 200, 0)); // inside the label, away from the text
    EXPECT_FALSE(inkBounds(img.copy(10, 5, 120, 30), qRgb(0, 200, 0)).isEmpty());
}

// ---------------------------------------------------------------------------------------------

QImage grabBar(TGradationControl& bar, int width) {
    bar.resize(width, 5);
    return bar.grab().toImage();
}

TEST(GradationControl, TwoPixelBarShowsExactlyStartAndEndColour) {
    TGradationControl bar;
    // Colours carry red in the low byte, so 0x0000FF is red and 0xFF0000 is blue, as the pixels
    // below confirm.
    bar.SetStartColor(0x0000FF);
    bar.SetEndColor(0xFF0000);
    const QImage img = grabBar(bar, 2);
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(img.pixelColor(0, y), QColor(255, 0, 0));
        EXPECT_EQ(img.pixelColor(1, y), QColor(0, 0, 255));
    }
}

TEST(GradationControl, ColumnsTruncateTowardZeroInBothDirections) {
    TGradationControl bar;
    bar.SetStartColor(rgbColor(0, 10, 255));
    bar.SetEndColor(rgbColor(10, 0, 0));
    const QImage img = grabBar(bar, 4);
    // Rising 0 -> 10 over 3 steps: 0, 3, 6, 10; falling 10 -> 0: 10, 7, 4, 0 (not 6, 3);
    // 255 -> 0: 255, 170, 85, 0.
    const int red[] = {0, 3, 6, 10};
    // Truncation applies to the change and not to the result: in column 1 the change is -10 / 3 =
    // -3.33, cut to -3, which gives 7. Rounding down would take -4 and give 6.
    const int green[] = {10, 7, 4, 0};
    const int blue[] = {255, 170, 85, 0};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(img.pixelColor(x, 2), QColor(red[x], green[x], blue[x])) << "column " << x;
    }
}

TEST(GradationControl, OnePixelBarIsTheStartColourAndEmptyBarDrawsNothing) {
    TGradationControl bar;
    EXPECT_EQ(bar.size(), QSize(100, 100));
    bar.SetStartColor(0x00FF00);
    bar.SetEndColor(0xFF0000);
    // A single column has no step between start and end, as width - 1 is 0, so the start colour
    // must win without a division by that number.
    EXPECT_EQ(grabBar(bar, 1).pixelColor(0, 0), QColor(0, 255, 0));
    bar.resize(0, 5);
    // Either form of an empty picture is accepted, a null pixmap or one of width 0.
    EXPECT_TRUE(bar.grab().isNull() || bar.grab().width() == 0);
}

TEST(GradationControl, SystemColourIsResolvedWhenAssigned) {
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette saved = QApplication::palette();
    QPalette pal = saved;
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 20, 30));
    QApplication::setPalette(pal);
    TGradationControl bar;
    bar.SetStartColor(clActiveCaption);
    bar.SetEndColor(clActiveCaption);
    // The colour read back is already the plain one from the palette and no longer the system
    // colour's name.
    EXPECT_EQ(bar.StartColor(), rgbColor(10, 20, 30));
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(200, 100, 50));
    QApplication::setPalette(pal);
    // Both ends hold the same colour, so the middle column shows it unmixed; the new highlight
    // colour appearing here would mean it was looked up again while painting.
    EXPECT_EQ(grabBar(bar, 3).pixelColor(1, 1), QColor(10, 20, 30));
    QApplication::setPalette(saved);
}

} // namespace
