/*
 * Implements a push button that paints itself, with its own colours, fonts, bevels, inner frame
 * and caption placement. The colour and font holders call back into the button when a value really
 * changes, and the button's own setters end in the same Changed() call. Painting works from the
 * outside in, on one rectangle that shrinks past the bevels and the frame, and depends on the
 * mouse-over flag, the focus or default state and whether the button is down. Left presses and
 * releases count only inside that frame, while the enter and leave handlers keep the flag and tell
 * the owner.
 */
#include "widgets/QenButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

// ---- TQenColors ----

void TQenColors::set(TColor& field, TColor v) {
    // An unchanged value ends here without a callback. The callback runs after the assignment, so
    // whoever it reaches already reads the new value.
    if (field == v) {
        return;
    }
    field = v;
    if (FOnChange) {
        FOnChange();
    }
}

void TQenColors::SetColor(TColor v) {
    if (FColor == v) {
        return;
    }
    // The mouse-over colour follows the face colour for as long as the two are equal, so this test
    // has to come before FColor is overwritten. With both silver, setting white turns both white;
    // a red mouse-over colour would stay red. It is assigned directly, which leaves one callback
    // for the pair.
    if (FMouseInColor == FColor) {
        FMouseInColor = v;
    }
    set(FColor, v);
}

// ---- TQenFonts ----

TQenFonts::TQenFonts(const TFont& initial, std::function<void()> onChange)
    : FOnChange(std::move(onChange)), FFont(initial), FFocusFont(initial), FMouseInFont(initial), FOldFont(initial) {}

namespace {

// Carries each attribute that `target` shared with the old font over to the new one.
void followFont(TFont& target, const TFont& oldFont, const TFont& newFont) {
    // PixelsPerInch goes along with Height, because a height means little without its resolution.
    // Color is not carried over at all, so the focus and mouse-over fonts keep theirs.
    if (target.Height == oldFont.Height) {
        target.Height = newFont.Height;
        target.PixelsPerInch = newFont.PixelsPerInch;
    }
    if (target.Style == oldFont.Style) {
        target.Style = newFont.Style;
    }
    if (target.Name == oldFont.Name) {
        target.Name = newFont.Name;
    }
    if (target.Charset == oldFont.Charset) {
        target.Charset = newFont.Charset;
    }
}

} // namespace

void TQenFonts::SetFont(const TFont& f) {
    if (f == FFont) {
        return;
    }
    FFont = f;
    // FOldFont still holds the previous normal font here, which FFont no longer does; it may be
    // renewed only after both calls. Example: all heights are -11 and the focus font is bold. A
    // new normal font of height -13, not bold, moves the focus font to -13 and leaves it bold.
    followFont(FFocusFont, FOldFont, FFont);
    followFont(FMouseInFont, FOldFont, FFont);
    FOldFont = FFont;
    if (FOnChange) {
        FOnChange();
    }
}

void TQenFonts::SetFocusFont(const TFont& f) {
    // An attribute that differs from the normal font after this call no longer follows it in
    // SetFont(); one that is equal does.
    if (f == FFocusFont) {
        return;
    }
    FFocusFont = f;
    if (FOnChange) {
        FOnChange();
    }
}

void TQenFonts::SetMouseInFont(const TFont& f) {
    if (f == FMouseInFont) {
        return;
    }
    FMouseInFont = f;
    if (FOnChange) {
        FOnChange();
    }
}

// ---- TQenButton ----

TQenButton::TQenButton(QWidget* AOwner)
    : QPushButton(AOwner), FColors([this] { Changed(); }), FFonts(TFont{}, [this] { Changed(); }) {
    // Without tracking, moves with no button held would not arrive, and mouseMoveEvent() relies on
    // them. Hover repaints are off because the enter and leave handlers call update() themselves.
    // Auto-default is off so that a dialog does not make this button its default unasked, which
    // IsFocused() would count as focus.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    setAutoDefault(false);
}

TQenButton::~TQenButton() = default;

// Generates the setters that differ only in name and type. The name is pasted behind F and Set, so
// it must match a field exactly; an equal value returns without calling Changed().
#define QEN_SETTER(Name, Type)                                                                                         \
    void TQenButton::Set##Name(Type v) {                                                                               \
        if (F##Name == v) {                                                                                            \
            return;                                                                                                    \
        }                                                                                                              \
        F##Name = v;                                                                                                   \
        Changed();                                                                                                     \
    }

QEN_SETTER(BevelInner, TBevelCut)
QEN_SETTER(BevelOuter, TBevelCut)
QEN_SETTER(BevelWidth, int)
QEN_SETTER(CapAlignH, TNHAlignment)
QEN_SETTER(CapAlignV, TNVAlignment)
QEN_SETTER(CapFixed, bool)
QEN_SETTER(CapOffsetH, int)
QEN_SETTER(CapOffsetV, int)
QEN_SETTER(FrameWidth, int)
QEN_SETTER(FrameHeight, int)
QEN_SETTER(ShowFocus, bool)
QEN_SETTER(Style, TButtonStyle)
QEN_SETTER(ParentFont, bool)
#undef QEN_SETTER

void TQenButton::SetCaption(const QString& s) {
    setText(s);
    Changed();
}

void TQenButton::SetCaptionLines(const QStringList& v) {
    FCaptionLines = v;
    Changed();
}

void TQenButton::SetParentColor(bool v) {
    if (FParentColor == v) {
        return;
    }
    FParentColor = v;
    // Takes the parent's colour at once; later changes come in through changeEvent(). Switching
    // the flag off leaves the last colour in place.
    if (v && parentWidget()) {
        FColors.SetColor(fromQColor(parentWidget()->palette().color(parentWidget()->backgroundRole())));
    }
    Changed();
}

bool TQenButton::IsFocused() const {
    // A default button counts as focused even without the keyboard focus, so it gets the focus
    // font and frame colour. Code that needs the real focus asks hasFocus() as well.
    return hasFocus() || isDefault();
}

QRect TQenButton::InnerRect() const {
    // Must shrink as paintEvent() does, or clicks would not match the drawn face. Example: 100 x
    // 30 with both bevels at width 1 and a frame of 2 x 3 insets by 4 and 5, leaving 92 x 20.
    int inset = 0;
    if (FBevelOuter != bvNone) {
        inset += FBevelWidth;
    }
    if (FBevelInner != bvNone) {
        inset += FBevelWidth;
    }
    return rect().adjusted(inset + FFrameWidth, inset + FFrameHeight, -inset - FFrameWidth, -inset - FFrameHeight);
}

const TFont& TQenButton::CurrentFont() const {
    const TFont& normal = FFonts.Font();
    const TFont& over = FFonts.MouseInFont();
    // The mouse-over font wins over the focus font only if it differs visibly from the normal one.
    // Otherwise a focused button would lose its focus font whenever the mouse came over it. A
    // different Charset alone does not count.
    const bool overDiffers = over.Name != normal.Name || over.Height != normal.Height || over.Style != normal.Style ||
                             over.Color != normal.Color;
    if (FMouseIn && overDiffers) {
        return over;
    }
    if (IsFocused()) {
        return FFonts.FocusFont();
    }
    return normal;
}

QString TQenButton::CaptionText() const {
    // Caption lines, when there are some, hide the plain text. The callers turn the line breaks
    // into "\n" before measuring or drawing.
    return FCaptionLines.isEmpty() ? text() : FCaptionLines.join(QStringLiteral("\r\n"));
}

QSize TQenButton::sizeHint() const {
    // Measured in the normal font whatever the state, so hovering or focus does not alter the
    // hint. A 40 x 13 text gives 56 x 23, which is raised to the 75 x 25 minimum.
    const QFontMetrics fm(FFonts.Font().toQFont());
    QString s = CaptionText();
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QRect tr = fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::TextExpandTabs | Qt::TextShowMnemonic, s);
    return QSize(tr.width() + 16, tr.height() + 10).expandedTo(QSize(75, 25));
}

void TQenButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    const bool enabled = isEnabled();
    const bool pressed = enabled && isDown();
    const bool active = IsFocused();

    // 1-3: bevels, outer first.
    QenDrawBevel(p, r, FBevelOuter, FBevelWidth);
    QenDrawBevel(p, r, FBevelInner, FBevelWidth);

    // 4: the face.
    const TColor face = !enabled ? clBtnFace : FMouseIn ? FColors.MouseInColor() : FColors.Color();
    p.fillRect(r, toQColor(face));

    // 5: the inner frame.
    if (FFrameWidth > 0 || FFrameHeight > 0) {
        // A disabled button has its frame in the face colour: it cannot be seen but still takes
        // its space, so the caption does not jump.
        const QColor fc = toQColor(!enabled ? clBtnFace : active ? FColors.FocusFrameColor() : FColors.FrameColor());
        if (FFrameWidth > 0) {
            p.fillRect(QRect(r.left(), r.top(), FFrameWidth, r.height()), fc);
            // QRect's right() is the last pixel inside, hence the + 1: with left 0, width 10 and a
            // frame of 2, the bar starts at 8.
            p.fillRect(QRect(r.right() - FFrameWidth + 1, r.top(), FFrameWidth, r.height()), fc);
        }
        if (FFrameHeight > 0) {
            p.fillRect(QRect(r.left(), r.top(), r.width(), FFrameHeight), fc);
            p.fillRect(QRect(r.left(), r.bottom() - FFrameHeight + 1, r.width(), FFrameHeight), fc);
        }
        r.adjust(FFrameWidth, FFrameHeight, -FFrameWidth, -FFrameHeight);
    }
    // Kept because r shrinks again when the edges are drawn, while the focus rectangle is measured
    // from here.
    const QRect inner = r;

    // 6: the caption.
    const TFont& f = CurrentFont();
    p.setFont(f.toQFont());
    QString caption = CaptionText();
    caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const int hflag = FCapAlignH == haLeft ? Qt::AlignLeft : FCapAlignH == haRight ? Qt::AlignRight : Qt::AlignHCenter;
    const int flags = hflag | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextShowMnemonic;
    // The flags always align to the top, so vertical placement is done by moving the rectangle. A
    // 13-pixel text in a height of 20 starts 3 down when centred and 7 down at the bottom; a
    // taller text overhangs both sides when centred.
    const int th = p.fontMetrics().boundingRect(r, flags, caption).height();
    int top = r.top();
    if (FCapAlignV == vaCenter) {
        top = r.top() + (r.height() - th) / 2;
    } else if (FCapAlignV == vaBottom) {
        top = r.bottom() + 1 - th;
    }
    QRect tr(r.left(), top, r.width(), th);
    int dx = 0;
    int dy = 0;
    // Keeps an aligned caption off the edges: 5 pixels at the left, right and bottom, 4 at the
    // top. The step for inactive standard buttons below takes one off each, unless the caption is
    // fixed.
    if (FCapAlignH == haLeft) {
        dx += 5;
    } else if (FCapAlignH == haRight) {
        dx -= 5;
    }
    if (FCapAlignV == vaTop) {
        dy += 4;
    } else if (FCapAlignV == vaBottom) {
        dy -= 5;
    }
    if (FStyle == bsStd && !FCapFixed && !active && !hasFocus()) {
        // An inactive standard button lets its caption sit one pixel nearer its edge.
        dx += FCapAlignH == haLeft ? -1 : FCapAlignH == haRight ? 1 : 0;
        dy += FCapAlignV == vaTop ? -1 : FCapAlignV == vaBottom ? 1 : 0;
    }
    dx += FCapOffsetH;
    dy += FCapOffsetV;
    // Applied last, so even a fixed or user-offset caption moves with the press.
    if (pressed) {
        dx += 1;
        dy += 1;
    }
    tr.translate(dx, dy);
    if (enabled) {
        p.setPen(toQColor(f.Color));
        p.drawText(tr, flags, caption);
    } else {
        QenDrawDisabledText(p, tr, flags, caption);
    }

    // 7-9: the edges.
    const auto hline = [&p](int x1, int x2, int y, TColor c) { p.fillRect(QRect(x1, y, x2 - x1 + 1, 1), toQColor(c)); };
    const auto vline = [&p](int x, int y1, int y2, TColor c) { p.fillRect(QRect(x, y1, 1, y2 - y1 + 1), toQColor(c)); };
    if (FStyle == bsStd) {
        if (active || hasFocus()) {
            p.setPen(toQColor(clWindowFrame));
            p.setBrush(Qt::NoBrush);
            // A one-pixel pen draws a rectangle one larger than its size, hence the -1. r then
            // shrinks so that the edges fall inside this line.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        if (pressed) {
            p.setPen(toQColor(FColors.EdgeShadow()));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        } else if (r.width() > 1 && r.height() > 1) {
            // Goes by the normal face colour, even while the mouse-over colour is painted.
            const TColor c = FColors.Color();
            const TColor innerLight = (c == clBtnFace || c == clWhite || c == clSilver) ? cl3DLight : clBtnFace;
            // Outer top and left.
            hline(r.left(), r.right() - 1, r.top(), FColors.EdgeHighlight());
            vline(r.left(), r.top(), r.bottom() - 1, FColors.EdgeHighlight());
            // Inner top and left.
            hline(r.left() + 1, r.right() - 2, r.top() + 1, innerLight);
            vline(r.left() + 1, r.top() + 1, r.bottom() - 2, innerLight);
            // Inner right and bottom.
            vline(r.right() - 1, r.top() + 1, r.bottom() - 1, FColors.EdgeShadow());
            hline(r.left() + 1, r.right() - 1, r.bottom() - 1, FColors.EdgeShadow());
            // Outer right and bottom: the dark line, or the mouse-over frame colour.
            const TColor outer = FMouseIn ? FColors.MouseInFrameColor() : clWindowFrame;
            // These two lines run the full length and so take the top-right and bottom-left
            // corners, which the highlight lines left free.
            vline(r.right(), r.top(), r.bottom(), outer);
            hline(r.left(), r.right(), r.bottom(), outer);
        }
    } else if (FStyle == bsIELike && (pressed || FMouseIn)) {
        // This style stays flat until the mouse is over it or it is pressed; pressing swaps light
        // and shadow.
        const TColor topLeft = pressed ? FColors.EdgeShadow() : FColors.EdgeHighlight();
        const TColor bottomRight = pressed ? FColors.EdgeHighlight() : FColors.EdgeShadow();
        hline(r.left(), r.right() - 1, r.top(), topLeft);
        vline(r.left(), r.top(), r.bottom() - 1, topLeft);
        vline(r.right(), r.top(), r.bottom(), bottomRight);
        hline(r.left(), r.right(), r.bottom(), bottomRight);
    }

    // 10: the focus rectangle.
    if (FShowFocus && active && hasFocus()) {
        // Leaves one free pixel inside the edges: a focused standard button uses three for its
        // outline and double edge, the other styles at most one.
        const int inset = FStyle == bsStd ? 4 : 2;
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = inner.adjusted(inset, inset, -inset, -inset);
        opt.backgroundColor = toQColor(face);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}

void TQenButton::MouseEnterNotify() {
    // Also called from mouseMoveEvent(), so OnMouseEnter can run many times in one visit and its
    // handler must cope with repeats. The flag is set first, so the handler finds the button
    // already in its mouse-over state.
    FMouseIn = true;
    update();
    if (OnMouseEnter) {
        OnMouseEnter(this);
    }
}

void TQenButton::enterEvent(QEnterEvent* e) {
    QPushButton::enterEvent(e);
    MouseEnterNotify();
}

void TQenButton::leaveEvent(QEvent* e) {
    QPushButton::leaveEvent(e);
    FMouseIn = false;
    update();
    if (OnMouseLeave) {
        OnMouseLeave(this);
    }
}

void TQenButton::mousePressEvent(QMouseEvent* e) {
    // A press on the bevels or the inner frame does nothing, and is not handed to the parent
    // either (the button covers that area). Double clicks arrive here as presses too.
    if (e->button() == Qt::LeftButton && !InnerRect().contains(e->position().toPoint())) {
        e->accept();
        return;
    }
    QPushButton::mousePressEvent(e);
}

void TQenButton::mouseMoveEvent(QMouseEvent* e) {
    QPushButton::mouseMoveEvent(e);
    // Re-announce the mouse while it rests on the button, so an owner that showed a hint for it
    // (and had it cleared by something else) shows it again.
    if (FMouseIn && e->buttons() == Qt::NoButton && rect().contains(e->position().toPoint())) {
        MouseEnterNotify();
    }
}

bool TQenButton::hitButton(const QPoint& pos) const {
    // Releasing on the bevels or the inner frame does not click.
    return InnerRect().contains(pos);
}

void TQenButton::Click() {
    // click() runs the connected handlers before it returns; a handler that calls Click() again
    // ends here instead of recursing.
    if (FClicking) {
        return;
    }
    // Mouse clicks are checked against the inner area where they are released (hitButton); what
    // arrives here comes from code and always counts.
    FClicking = true;
    click();
    FClicking = false;
}

void TQenButton::changeEvent(QEvent* e) {
    QPushButton::changeEvent(e);
    switch (e->type()) {
    case QEvent::EnabledChange:
        update();
        break;
    case QEvent::PaletteChange:
        // Keeps following the parent after SetParentColor(). An unchanged colour stops in
        // SetColor() without a callback.
        if (FParentColor && parentWidget()) {
            FColors.SetColor(fromQColor(parentWidget()->palette().color(parentWidget()->backgroundRole())));
        }
        break;
    case QEvent::FontChange:
        if (FParentFont) {
            // The parent's font as a label would receive it; the colour stays ours.
            const QFont qf = font();
            // Starting from the present font keeps Color, Charset and PixelsPerInch; SetFont()
            // then passes the changes on to the focus and mouse-over fonts.
            TFont tf = FFonts.Font();
            tf.Name = qf.family();
            // Heights are stored as negative pixel sizes. pixelSize() is -1 for a font set in
            // points, which is then converted: 9 points at 96 per inch become -12.
            tf.Height = qf.pixelSize() > 0 ? -qf.pixelSize() : -osMulDiv(qf.pointSize(), tf.PixelsPerInch, 72);
            tf.Style = (qf.bold() ? fsBold : 0) | (qf.italic() ? fsItalic : 0) | (qf.underline() ? fsUnderline : 0) |
                       (qf.strikeOut() ? fsStrikeOut : 0);
            FFonts.SetFont(tf);
        }
        break;
    default:
        break;
    }
}
