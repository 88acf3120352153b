/*
 * Draws hint windows, as a plain box or as a balloon with a pointer, and shows tooltips in such a
 * balloon instead of Qt's label. A hint is measured with CalcHintRect, which also fixes the size
 * of the balloon's pointer, and then shown with ActivateHint, so the two are called in this order.
 * ReleaseHandle takes it down at once or by a fade, and both ways end in finishHide, which emits
 * Closed. PbBalloonToolTips filters the application's events, feeds the texts to one balloon of
 * its own and polls the cursor to know when to hide it.
 */
#include "widgets/PbHntCtl.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

#include <algorithm>
#include <climits>

namespace {

// Rectangles with exclusive right and bottom, as the layout rules are written.
struct DRect {
    // QRect::right() is x + width - 1, while R is x + width: a width of 10 at 0 gives R = 10, so
    // sizes add up without corrections.
    int L = 0, T = 0, R = 0, B = 0;
    static DRect of(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    QRect toQRect() const { return QRect(L, T, R - L, B - T); }
};

constexpr int kAnimationMs = 200;
constexpr int kLeaveCloseMs = 100;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip;

// Line breaks of hints come as CR (the program joins memo lines with it), CR LF or LF.
QString normalizedText(const QString& s) {
    QString t = s;
    // CR LF goes first; the other way round it would turn into two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QRegion polygonRegion(std::initializer_list<QPoint> pts) {
    return QRegion(QPolygon(QList<QPoint>(pts)), Qt::WindingFill);
}

// CreateRoundRectRgn(x1, y1, x2, y2, e, e): x2 and y2 exclusive, corner ellipse e x e.
QRegion roundRectRegion(int x1, int y1, int x2, int y2, int e) {
    if (x2 <= x1 || y2 <= y1) {
        return {};
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(x1, y1, x2 - x1, y2 - y1), e / 2.0, e / 2.0);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

// The region's one-pixel inner ring is the frame; what is inside it is filled.
QRegion erode(const QRegion& r) {
    // A pixel stays if its four neighbours are in the region too, so a 10 x 10 square shrinks to 8
    // x 8.
    return r & r.translated(1, 0) & r.translated(-1, 0) & r.translated(0, 1) & r.translated(0, -1);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TPbHintControl

TPbHintControl::TPbHintControl(QWidget* AOwner)
    : QWidget(AOwner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    // Never activated, never focused: the hint must not take the keyboard from whatever the user
    // works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    // Moves without a pressed button are needed to light up the close button.
    setMouseTracking(true);
    setFont(desktopHintFont());

    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TPbHintControl::ReleaseHandle);
    FLeaveTimer = new QTimer(this);
    FLeaveTimer->setSingleShot(true);
    FLeaveTimer->setInterval(kLeaveCloseMs);
    connect(FLeaveTimer, &QTimer::timeout, this, &TPbHintControl::ReleaseHandle);

    FAnimator = new QVariantAnimation(this);
    FAnimator->setDuration(kAnimationMs);
    connect(FAnimator, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        if (FFade) {
            setWindowOpacity(t);
        } else {
            // Slide downwards: the visible part grows from the top edge.
            setMask(QRegion(0, 0, width(), std::max(1, int(height() * t))));
        }
    });
    // Runs when the animation reaches its end. A stop() on the way does not come here, which is
    // why showAt and ReleaseHandle reset FAnimateFlag themselves. Sliding is started for boxes
    // alone, so clearing the mask does not cost a balloon its outline.
    connect(FAnimator, &QVariantAnimation::finished, this, [this] {
        FAnimateFlag = false;
        if (FHiding) {
            finishHide();
        } else if (!FFade) {
            clearMask();
        }
    });
}

TPbHintControl::~TPbHintControl() {
    // The animator is a child and gets deleted after this class's own members, so it must not call
    // back any more.
    FAnimator->stop();
}

QFont TPbHintControl::desktopHintFont() {
    if (const QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme()) {
        if (const QFont* f = theme->font(QPlatformTheme::StatusBarFont)) {
            return *f;
        }
    }
    return QToolTip::font();
}

// A hint may be "title|text", split at the first bar: "Save|Writes the file" gives "Save" here and
// "Writes the file" from GetLongHint. Without a bar both return the whole hint, and the callers
// take a short hint equal to the whole as having no title.
QString TPbHintControl::GetShortHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString TPbHintControl::GetLongHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void TPbHintControl::setColor(TColor value) {
    if (FColor != value) {
        FColor = value;
        update();
    }
}

void TPbHintControl::setIcon(const QIcon& value) {
    FIcon = value;
    // For the other types the icon is just kept, until setHintType(ttCustom) picks it up.
    if (FHintType == ttCustom) {
        IconHandle = FIcon;
    }
}

void TPbHintControl::setHintType(TPbHintControlType value) {
    FHintType = value;
    loadTypeIcon();
}

void TPbHintControl::loadTypeIcon() {
    switch (FHintType) {
    case ttNormal:
        IconHandle = QIcon();
        break;
    case ttInformation:
        IconHandle = style()->standardIcon(QStyle::SP_MessageBoxInformation);
        break;
    case ttExclamation:
        IconHandle = style()->standardIcon(QStyle::SP_MessageBoxWarning);
        break;
    case ttError:
        IconHandle = style()->standardIcon(QStyle::SP_MessageBoxCritical);
        break;
    case ttApplication:
        IconHandle = QApplication::windowIcon();
        break;
    case ttCustom:
        IconHandle = FIcon;
        break;
    }
}

bool TPbHintControl::ThemeEnabled() const {
    // Below zero means not asked yet: the first call looks whether the style has a tab-close icon
    // and keeps the answer. setThemeEnabled overrides it.
    if (FThemeEnabled < 0) {
        FThemeEnabled = !style()->standardIcon(QStyle::SP_TabCloseButton).isNull();
    }
    return FThemeEnabled;
}

void TPbHintControl::setThemeEnabled(bool on) {
    FThemeEnabled = on;
    update();
}

void TPbHintControl::setApplicationHint(bool on) {
    // With the flag set, mouse input goes through the hint to what lies under it. Changing a
    // window flag hides a widget that is showing, so this belongs before the hint is shown.
    setWindowFlag(Qt::WindowTransparentForInput, on);
}

int TPbHintControl::smallIconSize() const {
    return style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
}

int TPbHintControl::fontPointSize() const {
    const QFont f = font();
    // pointSize() is -1 for a font set in pixels. The size is then converted and rounded: 13
    // pixels at 96 dpi are (13 * 72 + 48) / 96 = 10 points.
    if (f.pointSize() > 0) {
        return f.pointSize();
    }
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    return (f.pixelSize() * 72 + dpi / 2) / dpi;
}

// Wraps the text to maxWidth and adds 6 to the width and 2 to the height as margin; an empty text
// gives 6 x 2.
QRect TPbHintControl::measure(const QString& text, int maxWidth, const QFont& f) const {
    const QFontMetrics fm(f, const_cast<TPbHintControl*>(this));
    const QString t = normalizedText(text);
    QRect r = t.isEmpty() ? QRect() : fm.boundingRect(QRect(0, 0, std::max(0, maxWidth), 0), kTextFlags, t);
    return QRect(0, 0, r.width() + 6, r.height() + 2);
}

// The height of the pointer, about half of the content's height within bounds. With a 9-point font
// a bottom of 16 gives 8, raised to 9; 30 gives 15 - 1 = 14; 60 gives 30, cut to 20.
int TPbHintControl::BalloonYPosFor(int rectBottom, int fontPointSize) {
    const int a = rectBottom / 2;
    if (a <= fontPointSize) {
        return fontPointSize;
    }
    return a <= 20 ? a - 1 : 20;
}

// The result lies around 0,0 and is moved into place by the caller. For a balloon FBalloonYPos and
// FTriangleRight are set on the way; ActivateHint builds the outline from them, so the text has to
// be measured before it is shown. MaxWidth limits the lines of text; margins, pointer and border
// come on top.
QRect TPbHintControl::CalcHintRect(int MaxWidth, const QString& AHint, void*) {
    const QString text = GetLongHint(AHint);
    QString title = GetShortHint(AHint);
    if (title == AHint) {
        title.clear();
    }
    DRect r;
    if (title.isEmpty()) {
        r = DRect::of(measure(AHint, MaxWidth, font()));
    } else {
        const int s = smallIconSize();
        const int w = s + 7;
        QFont bold = font();
        bold.setBold(true);
        // Icon and title share the first row and the text goes below. With an icon of 16, a title
        // measured as 50 x 17 and a text of 120 x 30, tw is 23 + 50 = 73 and th is 17 + 7 = 24, so
        // the content is 120 wide and 54 high.
        const DRect t = DRect::of(measure(title, MaxWidth + w, bold));
        const int tw = w + t.R;
        const int th = t.B >= s ? t.B + 7 : s + 7;
        const DRect x = DRect::of(measure(text, MaxWidth, font()));
        r = {x.L, t.T, x.L + std::max(x.R, tw), t.T + x.B + th};
    }
    if (FStyle == tsBalloon) {
        FBalloonYPos = BalloonYPosFor(r.B, fontPointSize());
        FTriangleRight = FTriangleLeft + FBalloonYPos;
        r.R += FBalloonYPos;
        r.B += FTriangleRight - 2;
    }
    if (FOnClick) {
        r.R += 6;
    }
    // With a border width of 2 a box grows by nothing and a balloon by 2 on the left and the
    // right, which makes the left edge negative.
    const int dx = FStyle == tsBalloon ? 2 * FBorderWidth - 2 : 2 * FBorderWidth - 4;
    const int dy = 2 * FBorderWidth - 4;
    r = {r.L - dx, r.T - dy, r.R + dx, r.B + dy};
    return r.toQRect();
}

// Works in coordinates that start at the client origin, hence the size less 2. The pointer has an
// upright side at TL, or mirrored at W - TL, and a slope towards TR. For 200 x 80 with TL = 20, TR
// = 40, B = 20 and the pointer at the top left, the body covers y 20 to 78, and the tip is at
// 20,-1 over a base from 20 to 41.
QRegion TPbHintControl::BalloonOutline(int width, int height, int TL, int TR, int B, bool pointerTop, bool pointerRight,
                                       int e) {
    const int W = width - 2;
    const int H = height - 2;
    QRegion body;
    QRegion triangle;
    if (pointerTop) {
        body = roundRectRegion(0, B, W + 1, H + 1, e);
        triangle = pointerRight ? polygonRegion({{W - TL, -1}, {W - TR - 1, B}, {W - TL, B}})
                                : polygonRegion({{TL, -1}, {TR + 1, B}, {TL, B}});
    } else {
        body = roundRectRegion(0, 0, W + 1, H - B + 1, e);
        triangle = pointerRight ? polygonRegion({{W - TL, H}, {W - TR, H - B}, {W - TL, H - B}})
                                : polygonRegion({{TL, H}, {TR + 1, H - B - 1}, {TL, H - B - 1}});
    }
    // A balloon too narrow for its pointer gets none.
    return width > 28 ? body | triangle : body;
}

// Takes a rectangle from CalcHintRect. A hint that still shows or fades out is replaced in the
// same window and its hide timer starts again; a pause of 0 or less leaves the hint open until
// something else closes it.
void TPbHintControl::ActivateHint(QRect Rect, const QString& AHint) {
    SaveRGN = QRegion();
    if (FStyle == tsBalloon) {
        const int e = ShellVersion >= 6 ? 13 : 14;
        SaveRGN = BalloonOutline(Rect.width(), Rect.height(), FTriangleLeft, FTriangleRight, FBalloonYPos,
                                 FLayout == tlTop, FAlignment == taRightJustify, e);
        // SaveRGN stays in client coordinates for paintEvent. RGN is the same outline in widget
        // coordinates, as setMask needs it, and finishHide puts it back after an animation.
        RGN = SaveRGN.translated(clientOrigin());
        setMask(RGN);
    } else {
        RGN = QRegion();
        clearMask();
    }
    FHint = GetLongHint(AHint);
    FTitle = GetShortHint(AHint);
    if (FTitle == AHint) {
        FTitle.clear();
    }
    showAt(Rect);
    // Reads the window's width, so it comes after showAt has settled the size.
    layoutCloseButton();
    FTimer->stop();
    if (FHintHidePause > 0 && isVisible()) {
        FTimer->start(FHintHidePause);
    }
}

// The classic hint window shows itself 4 pixels taller than asked, kept inside the monitor
// nearest to the rectangle's top-left corner, on top, without activation.
void TPbHintControl::showAt(const QRect& rect) {
    QRect r(rect.x(), rect.y(), rect.width(), rect.height() + 4);
    // An earlier leave must not close the hint that is being shown now.
    FLeaveTimer->stop();
    if (rect.width() <= 0 || rect.height() <= 0) {
        // Nothing to see yet: the window is prepared but stays unmapped.
        create();
        if (isVisible()) {
            hide();
        }
        return;
    }
    QScreen* screen = QGuiApplication::screenAt(r.topLeft());
    // With the corner on no screen, the nearest one by squared distance is taken. For 2000,-50 and
    // a screen of 1920 x 1080 at 0,0 the offsets are 81 and 50, giving 6561 + 2500 = 9061.
    if (!screen) {
        long best = LONG_MAX;
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            const int dx = std::max({g.left() - r.x(), 0, r.x() - g.right()});
            const int dy = std::max({g.top() - r.y(), 0, r.y() - g.bottom()});
            const long d = long(dx) * dx + long(dy) * dy;
            if (d < best) {
                best = d;
                screen = s;
            }
        }
    }
    if (screen) {
        const QRect m = screen->geometry();
        // The size is cut to the screen first, so that the moves below can fit both edges. On a
        // screen 1920 wide at 0, a hint 300 wide at 1800 moves to 1620.
        r.setWidth(std::min(r.width(), m.width()));
        r.setHeight(std::min(r.height(), m.height()));
        if (r.x() + r.width() > m.x() + m.width()) {
            r.moveLeft(m.x() + m.width() - r.width());
        }
        if (r.y() + r.height() > m.y() + m.height()) {
            r.moveTop(m.y() + m.height() - r.height());
        }
        if (r.x() < m.x()) {
            r.moveLeft(m.x());
        }
        if (r.y() < m.y()) {
            r.moveTop(m.y());
        }
    }
    setGeometry(r);
    update();
    // A hint already showing is moved and repainted without a new animation. One caught fading out
    // comes back at full opacity; its finishHide no longer runs, so Closed is not emitted for it.
    if (!isVisible() || FHiding) {
        const bool wasHiding = FHiding;
        FHiding = false;
        FAnimator->stop();
        FAnimateFlag = false;
        setWindowOpacity(1.0);
        FAnimation =
            QApplication::isEffectEnabled(Qt::UI_AnimateTooltip) || QApplication::isEffectEnabled(Qt::UI_FadeTooltip);
        FFade = QApplication::isEffectEnabled(Qt::UI_FadeTooltip);
        // Sliding works through the mask, which a balloon needs for its outline, so a balloon
        // either fades in or appears at once. The start state is set before show(), so the hint
        // does not flash up in full first.
        if (!wasHiding && FAnimation && FAnimationEnabled && (FFade || FStyle == tsBox)) {
            startAnimation(true);
        }
        show();
        // On X11 the input-transparent flag given before the window first appears does not reach
        // the server (the tooltip window is created anew on show); applying it again does.
        if (QWindow* w = windowHandle(); w && (w->flags() & Qt::WindowTransparentForInput)) {
            w->setFlags(w->flags() & ~Qt::WindowTransparentForInput);
            w->setFlags(w->flags() | Qt::WindowTransparentForInput);
        }
    }
    raise();
}

// FHiding tells the finished handler whether to end in finishHide. Hiding is asked for by
// ReleaseHandle alone, and just with FFade set, so the mask branch serves a box that slides in.
void TPbHintControl::startAnimation(bool showing) {
    FAnimateFlag = true;
    FHiding = !showing;
    FAnimator->stop();
    FAnimator->setStartValue(showing ? 0.0 : 1.0);
    FAnimator->setEndValue(showing ? 1.0 : 0.0);
    if (FFade) {
        setWindowOpacity(showing ? 0.0 : 1.0);
    } else {
        setMask(QRegion(0, 0, std::max(1, width()), 1));
    }
    FAnimator->start();
}

// The hint fades out if the desktop's fade effect is on, IsHintMsg has not switched the animation
// off and the hint is not still appearing; otherwise it goes at once. For a hint that is hidden or
// already fading, the call just stops the timers and switches the animation on again.
void TPbHintControl::ReleaseHandle() {
    FTimer->stop();
    FLeaveTimer->stop();
    if (!isVisible() || FHiding) {
        FAnimationEnabled = true;
        return;
    }
    FAnimation =
        QApplication::isEffectEnabled(Qt::UI_AnimateTooltip) || QApplication::isEffectEnabled(Qt::UI_FadeTooltip);
    FFade = QApplication::isEffectEnabled(Qt::UI_FadeTooltip);
    if (FAnimation && FFade && FAnimationEnabled && !FAnimateFlag) {
        startAnimation(false);
    } else {
        FAnimator->stop();
        FAnimateFlag = false;
        finishHide();
    }
    FAnimationEnabled = true;
}

// Opacity and mask are reset after hide(), so the user does not see them jump and the next show
// starts from a whole window. Closed comes last, when the texts are already cleared.
void TPbHintControl::finishHide() {
    FHiding = false;
    hide();
    setWindowOpacity(1.0);
    if (FStyle == tsBalloon && !RGN.isEmpty()) {
        setMask(RGN);
    } else {
        clearMask();
    }
    FTitle.clear();
    FHint.clear();
    ThemeFlag = 1;
    Q_EMIT Closed();
}

// Tells whether an event should take the hint down; moving the mouse does not. A true answer also
// switches the animation off, so that the ReleaseHandle which follows hides a showing hint at
// once, and then switches it on again.
bool TPbHintControl::IsHintMsg(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ApplicationDeactivate:
        FAnimationEnabled = false;
        return true;
    default:
        return false;
    }
}

// A square of the small-icon size, 4 pixels in from the right and 2 below the top (below the
// pointer when it is at the top).
void TPbHintControl::layoutCloseButton() {
    if (!FOnClick) {
        FCloseButtonRect = QRect();
        return;
    }
    const int s = smallIconSize();
    const bool pointerTop = FStyle == tsBalloon && FLayout == tlTop;
    // In client coordinates, as paintEvent draws it. In a window 200 wide a button of 16 starts at
    // 200 - 2 - 4 - 16 = 178.
    FCloseButtonRect = QRect(width() - 2 - 4 - s, 2 + (pointerTop ? FBalloonYPos : 0), s, s);
}

void TPbHintControl::Click() {
    if (FOnClick) {
        FOnClick(this);
    }
}

bool TPbHintControl::inCloseButton(const QPoint& widgetPos) const {
    // The button counts one pixel larger to the left and the top.
    return FCloseButtonRect.adjusted(-1, -1, 0, 0).contains(widgetPos - clientOrigin());
}

// Presses, double clicks and the wheel share this rule: without a click handler each of them
// closes the hint.
void TPbHintControl::mouseAt(const QPoint& widgetPos) {
    if (FOnClick && !inCloseButton(widgetPos)) {
        Click(); // a hint with a click handler stays open; only its close button closes it
    } else {
        ReleaseHandle();
    }
}

void TPbHintControl::mousePressEvent(QMouseEvent* event) {
    mouseAt(event->position().toPoint());
    event->accept();
}

void TPbHintControl::mouseDoubleClickEvent(QMouseEvent* event) {
    mouseAt(event->position().toPoint());
    event->accept();
}

void TPbHintControl::wheelEvent(QWheelEvent* event) {
    mouseAt(event->position().toPoint());
    event->accept();
}

void TPbHintControl::mouseMoveEvent(QMouseEvent* event) {
    if (FOnClick && ThemeEnabled()) {
        // ThemeFlag is 2 over the close button and 1 elsewhere. A repaint is asked for just when
        // it changes, since moves come in large numbers.
        const int flag = inCloseButton(event->position().toPoint()) ? 2 : 1;
        if (flag != ThemeFlag) {
            ThemeFlag = flag;
            update(FCloseButtonRect.translated(clientOrigin()).adjusted(-1, -1, 1, 1));
        }
    }
}

void TPbHintControl::leaveEvent(QEvent*) {
    if (ThemeFlag != 1) {
        ThemeFlag = 1;
        update();
    }
    // A hint with a click handler stays when the mouse leaves. For the others a running timer is
    // left alone, so a second leave does not put the closing off.
    if (!FOnClick && isVisible() && !FLeaveTimer->isActive()) {
        FLeaveTimer->start();
    }
}

bool TPbHintControl::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ThemeChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ApplicationPaletteChange:
        // The desktop's settings changed: a plain hint goes away rather than show stale looks.
        if (!FOnClick) {
            ReleaseHandle();
        }
        break;
    case QEvent::WindowTitleChange:
        // The title is kept empty. Clearing it sends the same event again, and this check ends
        // that second round.
        if (!windowTitle().isEmpty()) {
            setWindowTitle(QString());
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TPbHintControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor back = toQColor(FColor);
    if (FStyle == tsBox) {
        p.fillRect(rect(), back);
        p.setPen(toQColor(clWindowFrame));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // From here on positions are relative to the client origin, like SaveRGN and FCloseButtonRect.
    p.translate(clientOrigin());
    const int cw = width() - 2;
    const int ch = height() - 2;
    const bool pointerTop = FStyle == tsBalloon && FLayout == tlTop;
    DRect r{FBorderWidth, FBorderWidth, cw - FBorderWidth, ch - FBorderWidth};
    if (FStyle == tsBalloon) {
        r.T += 6 + (pointerTop ? FBalloonYPos : 0);
        r.L += 8;
        r.R += 8;
        // The whole outline is filled in the frame colour and the shrunken one over it in the
        // background colour, which leaves a one-pixel frame that also follows the pointer.
        for (const QRect& part : SaveRGN) {
            p.fillRect(part, toQColor(clInfoText));
        }
        for (const QRect& part : erode(SaveRGN)) {
            p.fillRect(part, back);
        }
    }

    const int s = smallIconSize();
    layoutCloseButton();
    if (FOnClick) {
        r.R -= s - 2;
    }

    p.setFont(font());
    p.setPen(toQColor(clInfoText));
    if (!FTitle.isEmpty()) {
        if (!IconHandle.isNull()) {
            IconHandle.paint(&p, QRect(r.L, r.T, s, s));
        }
        r.T += 2;
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        QRect titleRect = r.toQRect();
        // The title moves right by the icon and the same 7 pixels that CalcHintRect counts;
        // ttNormal has no icon, so its title starts at the left edge.
        if (FHintType != ttNormal) {
            titleRect.setLeft(titleRect.left() + s + 7);
        }
        const QString title = normalizedText(FTitle);
        p.drawText(titleRect, kTextFlags, title);
        const int th = QFontMetrics(bold, this).boundingRect(titleRect, kTextFlags, title).height();
        // CalcHintRect widened a balloon by FBalloonYPos; the text under a title gives that strip
        // up again.
        if (!FOnClick) {
            r.R -= FBalloonYPos;
        }
        // With the 2 added above, a title 15 high beside an icon of 16 puts the text 2 + 16 + 3 =
        // 21 below the top; a title 18 high gives 2 + 20 + 3 = 25.
        r.T += (th < s ? s : th + 2) + 3;
        p.setFont(font());
    }
    p.drawText(r.toQRect(), kTextFlags, normalizedText(FHint));

    if (FOnClick) {
        if (ThemeEnabled()) {
            QStyleOption opt;
            opt.initFrom(this);
            opt.rect = FCloseButtonRect;
            opt.state = QStyle::State_Enabled | QStyle::State_AutoRaise;
            if (ThemeFlag == 2) {
                opt.state |= QStyle::State_MouseOver | QStyle::State_Raised;
            }
            style()->drawPrimitive(QStyle::PE_IndicatorTabClose, &opt, &p, this);
        } else {
            // Plain button: face, shadow border, and a cross as high as the button less 2.
            p.fillRect(FCloseButtonRect, toQColor(clBtnFace));
            p.setPen(toQColor(clBtnShadow));
            p.drawRect(FCloseButtonRect.adjusted(0, 0, -1, -1));
            const QRect inner = FCloseButtonRect.adjusted(1, 1, -1, -1);
            const int glyph = std::max(2, (FCloseButtonRect.height() - 2) / 2);
            const QRect cross(inner.center().x() - glyph / 2 + 1, inner.center().y() - glyph / 2 + 1, glyph, glyph);
            QPen pen(toQColor(clBtnText));
            pen.setWidth(2);
            p.setPen(pen);
            p.drawLine(cross.topLeft(), cross.bottomRight());
            p.drawLine(cross.topRight(), cross.bottomLeft());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TPbBalloonHintControl

TPbBalloonHintControl::TPbBalloonHintControl(QWidget* AOwner) : TPbHintControl(AOwner) {
    setStyle(tsBalloon);
}

// ---------------------------------------------------------------------------------------------
// PbBalloonToolTips

PbBalloonToolTips::PbBalloonToolTips(QObject* parent)
    : QObject(parent), FHintWindow(std::make_unique<TPbBalloonHintControl>()) {
    FHintWindow->setApplicationHint(true);
    FHintWindow->setObjectName(QStringLiteral("PbBalloonToolTip"));
    FPoll = new QTimer(this);
    FPoll->setInterval(100);
    connect(FPoll, &QTimer::timeout, this, &PbBalloonToolTips::poll);
    // Covers a balloon that goes by itself, for instance when its hide timer runs out.
    connect(FHintWindow.get(), &TPbHintControl::Closed, this, [this] {
        FPoll->stop();
        FControl.clear();
        FShownText.clear();
    });
    if (qApp) {
        qApp->installEventFilter(this);
    }
}

PbBalloonToolTips::~PbBalloonToolTips() {
    if (qApp) {
        qApp->removeEventFilter(this);
    } else {
        // Going down with the application object, whose widgets are already torn down: the
        // window must not be touched any more.
        (void)FHintWindow.release();
    }
}

// Returns whether a text was put up. FOnShowHint may change the text and the position, or refuse
// by returning false; with no text left, a balloon still showing is hidden as well.
bool PbBalloonToolTips::showHint(QWidget* control, const QPoint& globalCursorPos) {
    if (!control) {
        return false;
    }
    QString text = control->toolTip();
    QPoint pos = globalCursorPos + QPoint(0, 20);
    if (FOnShowHint && !FOnShowHint(text, pos, control)) {
        text.clear();
    }
    if (text.isEmpty()) {
        hideHint();
        return false;
    }
    place(text, pos, globalCursorPos, control);
    FControl = control;
    // The control's own text is kept, not the one FOnShowHint may have changed: poll compares it
    // with toolTip(), and a lasting difference would show the balloon anew ten times a second.
    FShownText = control->toolTip();
    FFollowToolTip = true;
    FPoll->start();
    return true;
}

void PbBalloonToolTips::place(const QString& text, QPoint pos, const QPoint& globalCursorPos, QWidget* control) {
    QScreen* screen = QGuiApplication::screenAt(globalCursorPos);
    if (!screen && control) {
        screen = control->screen();
    }
    const QRect m = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    TPbBalloonHintControl& hint = *FHintWindow;
    // The last hint may have left the balloon turned, so both are set back first. CalcHintRect
    // does not depend on them, so the measured size still holds after a turn.
    hint.setAlignment(TPbHintControl::taLeftJustify);
    hint.setLayout(TPbHintControl::tlTop);
    QRect r = hint.CalcHintRect(m.width(), text);
    r.translate(pos);
    // Near the right or bottom edge of the screen the balloon turns so that its pointer still
    // points at the cursor.
    if (r.x() + r.width() > m.x() + m.width()) {
        hint.setAlignment(TPbHintControl::taRightJustify);
        // The mirrored tip lies TriangleLeft in from the right edge, so moving by twice that keeps
        // it near the same x. With TriangleLeft 20, pos.x 1900 and a width of 200, the balloon
        // starts at 1740 and its tip stays at about 1920.
        r.moveLeft(pos.x() - r.width() + 2 * hint.TriangleLeft());
    }
    // The 4 is the height showAt adds. With the cursor at 1000, pos.y 1020, a height of 80 and a
    // screen 1080 high, 1104 is too low; the top goes to 916 and the shown window ends at 1000, at
    // the cursor.
    if (r.y() + r.height() + 4 > m.y() + m.height()) {
        hint.setLayout(TPbHintControl::tlBottom);
        r.moveTop(globalCursorPos.y() - r.height() - 4);
    }
    // Qt's own tooltips stay about ten seconds, longer texts longer.
    hint.setHintHidePause(10000 + 40 * std::max<int>(0, int(text.size()) - 100));
    hint.ActivateHint(r, text);
}

// Qt's own tooltip label just appeared (a widget called QToolTip::showText): show its text in the
// balloon instead and let Qt's label go. The balloon stays while the cursor is over the widget
// under it and the widget shows.
void PbBalloonToolTips::takeOverToolTipLabel(QWidget* label) {
    auto* tip = qobject_cast<QLabel*>(label);
    if (!tip) {
        return;
    }
    QString text = tip->text();
    // The balloon draws plain text, so markup is taken out first.
    if (Qt::mightBeRichText(text)) {
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    }
    // Queued, because the label is still handling its Show event; it is hidden once that is done.
    QMetaObject::invokeMethod(
        qApp, [] { QToolTip::hideText(); }, Qt::QueuedConnection);
    const QPoint cursor = QCursor::pos();
    QWidget* control = QApplication::widgetAt(cursor);
    if (control == tip || control == FHintWindow.get()) {
        control = nullptr;
    }
    if (text.isEmpty()) {
        hideHint();
        return;
    }
    place(text, cursor + QPoint(0, 20), cursor, control);
    FControl = control;
    FShownText = text;
    // The text came from the label and not from the widget's toolTip(), so poll must not compare
    // the two.
    FFollowToolTip = false;
    // poll takes a missing control as a reason to hide, so it is not started without one; the hide
    // timer or the next input then ends the hint.
    if (control) {
        FPoll->start();
    }
}

// The control is forgotten here and not just when Closed arrives, which a fade holds back for its
// 200 ms.
void PbBalloonToolTips::hideHint() {
    FPoll->stop();
    FControl.clear();
    FShownText.clear();
    FHintWindow->ReleaseHandle();
}

// While shown: the balloon follows its control's tooltip text and goes when the cursor leaves it.
void PbBalloonToolTips::poll() {
    if (!FHintWindow->isVisible()) {
        FPoll->stop();
        return;
    }
    QWidget* control = FControl.data();
    if (!control || !control->isVisible()) {
        hideHint();
        return;
    }
    const QPoint cursor = QCursor::pos();
    if (!control->rect().contains(control->mapFromGlobal(cursor))) {
        hideHint();
        return;
    }
    // showHint stores the new text, so one change of the tooltip leads to one new balloon.
    if (FFollowToolTip && control->toolTip() != FShownText) {
        showHint(control, cursor);
    }
}

bool PbBalloonToolTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->toolTip().isEmpty()) {
            return false; // Qt passes the event on to the parent
        }
        showHint(widget, static_cast<QHelpEvent*>(event)->globalPos());
        event->accept();
        return true;
    }
    // Qt gives its tooltip label this object name. Returning false lets the label's Show event run
    // its course.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        watched->objectName() == QLatin1String("qtooltip_label")) {
        takeOverToolTipLabel(static_cast<QWidget*>(watched));
        return false;
    }
    // Visibility is tested first because IsHintMsg switches the animation off, and hideHint is
    // what switches it on again. The event still goes on to its receiver.
    if (FHintWindow->isVisible() && FHintWindow->IsHintMsg(event)) {
        hideHint();
    }
    return false;
}

// Gives one filter per application: a second call finds the first object among the application's
// children. As a child it is deleted along with the application. Without an application the result
// is nullptr.
PbBalloonToolTips* installPbBalloonToolTips() {
    if (!qApp) {
        return nullptr;
    }
    if (auto* existing = qApp->findChild<PbBalloonToolTips*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new PbBalloonToolTips(qApp);
}
