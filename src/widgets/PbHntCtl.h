#pragma once
// The program's own hint window: a tooltip drawn as a plain box or as a speech balloon with
// rounded corners and a pointer, with an optional bold title (the part of the hint before "|"),
// an icon and a close button. It never takes the focus or activates, closes on a click or when
// the mouse leaves, and fades or slides in as the desktop's tooltip effects ask.
//
// Rectangles follow the classic convention of the drawing code they come from: right and bottom
// are exclusive, so a rectangle's "right" is x() + width() and its "bottom" y() + height().
//
// The window has a one-pixel border ring, as the classic hint window has: the client area, in
// which the balloon outline, the close button and the text are laid out, starts at (1, 1).
#include "platform/Color.h"

#include <QIcon>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;
class QVariantAnimation;
class QHelpEvent;

enum TPbHintControlStyle { tsBox, tsBalloon };
enum TPbHintControlType { ttNormal, ttInformation, ttExclamation, ttError, ttApplication, ttCustom };

class TPbHintControl : public QWidget {
    Q_OBJECT
public:
    // Where the pointer sits: left or right, and at the top (tlTop) or the bottom (anything else).
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    enum TTextLayout { tlTop, tlCenter, tlBottom };
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TPbHintControl(QWidget* AOwner = nullptr);
    ~TPbHintControl() override;

    // The rectangle (origin near 0,0) the hint needs when its text wraps at MaxWidth pixels.
    // Balloon style also fixes BalloonYPos and TriangleRight here.
    virtual QRect CalcHintRect(int MaxWidth, const QString& AHint, void* AData = nullptr);
    // Shapes the window for Rect and shows it there without activating it. An empty Rect only
    // prepares the window (it stays unmapped).
    virtual void ActivateHint(QRect Rect, const QString& AHint);
    // Closes the window; the object stays and can be shown again.
    void ReleaseHandle();
    // True when the event cancels a shown hint (a click, a key, the wheel); the hide that follows
    // is then not animated.
    virtual bool IsHintMsg(const QEvent* event);

    int BorderWidth() const { return FBorderWidth; }
    void setBorderWidth(int value) { FBorderWidth = value; }
    TColor Color() const { return FColor; }
    void setColor(TColor value);
    const QIcon& Icon() const { return FIcon; }
    void setIcon(const QIcon& value);
    TPbHintControlStyle Style() const { return FStyle; }
    using QWidget::setStyle;
    void setStyle(TPbHintControlStyle value) { FStyle = value; }
    TPbHintControlType HintType() const { return FHintType; }
    void setHintType(TPbHintControlType value);
    TAlignment Alignment() const { return FAlignment; }
    void setAlignment(TAlignment value) { FAlignment = value; }
    TTextLayout Layout() const { return FLayout; }
    using QWidget::setLayout;
    void setLayout(TTextLayout value) { FLayout = value; }
    int HintHidePause() const { return FHintHidePause; }
    void setHintHidePause(int ms) { FHintHidePause = ms; }
    bool Visible() const { return isVisible(); }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void setOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }

    int BalloonYPos() const { return FBalloonYPos; }
    int TriangleLeft() const { return FTriangleLeft; }
    int TriangleRight() const { return FTriangleRight; }

    // Title and text of the hint shown (both empty once it is closed).
    QString Title() const { return FTitle; }
    QString Hint() const { return FHint; }
    // Client coordinates (see the top of this file).
    QRect CloseButtonRect() const { return FCloseButtonRect; }
    static QPoint clientOrigin() { return {1, 1}; }
    // The window's shape in window coordinates (empty for the box style).
    QRegion windowRegion() const { return RGN; }
    // The close button is drawn through the widget style; false uses the plain drawn button.
    bool ThemeEnabled() const;
    void setThemeEnabled(bool on);
    // A show or hide animation is running.
    bool isAnimating() const { return FAnimateFlag; }
    // The application's own tooltip window lets the mouse pass through to what lies below it.
    void setApplicationHint(bool on);

    // The pointer height for a measured hint height and the font's point size.
    static int BalloonYPosFor(int rectBottom, int fontPointSize);
    // The balloon outline in client coordinates for a window rectangle of width x height.
    static QRegion BalloonOutline(int width, int height, int triangleLeft, int triangleRight, int balloonYPos,
                                  bool pointerTop, bool pointerRight, int ellipse);
    // The font hints are measured and drawn with: the desktop's status-bar font when the desktop
    // names one, else the application's tooltip font.
    static QFont desktopHintFont();
    // GetShortHint / GetLongHint: the parts before and after the first "|" (both the whole text
    // when there is none).
    static QString GetShortHint(const QString& hint);
    static QString GetLongHint(const QString& hint);

Q_SIGNALS:
    void Closed();

protected:
    virtual void Click();
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    int smallIconSize() const;
    int fontPointSize() const;
    // The base measurement: the word-wrapped text in MaxWidth, plus 6 wide and 2 high.
    QRect measure(const QString& text, int maxWidth, const QFont& font) const;
    void mouseAt(const QPoint& widgetPos);
    bool inCloseButton(const QPoint& widgetPos) const;
    void showAt(const QRect& rect);
    void startAnimation(bool showing);
    void finishHide();
    void loadTypeIcon();
    void layoutCloseButton();

    // -1 until first asked: looking for the style's icon loads the icon and image plugins, which
    // a program starting up need not wait for.
    mutable int FThemeEnabled = -1;
    int ShellVersion = 6;
    int ThemeFlag = 1;
    QRect FCloseButtonRect;
    QRegion RGN;
    QRegion SaveRGN;
    QString FHint;
    QString FTitle;
    QIcon IconHandle;
    int FBalloonYPos = 0;
    int FTriangleLeft = 17;
    int FTriangleRight = 17;
    QIcon FIcon;
    TPbHintControlStyle FStyle = tsBox;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FAnimation = false;
    bool FFade = false;
    bool FAnimationEnabled = true;
    QTimer* FTimer = nullptr;      // closes after HintHidePause
    QTimer* FLeaveTimer = nullptr; // closes 100 ms after the mouse left
    int FHintHidePause = 0;
    TPbHintControlType FHintType = ttNormal;
    int FBorderWidth = 2;
    TColor FColor = clInfoBk;
    bool FAnimateFlag = false;
    bool FHiding = false;
    QVariantAnimation* FAnimator = nullptr;
    TNotifyEvent FOnClick;
};

class TPbBalloonHintControl : public TPbHintControl {
    Q_OBJECT
public:
    explicit TPbBalloonHintControl(QWidget* AOwner = nullptr);
};

// Makes every tooltip of the application a balloon: an application-wide event filter answers
// the tooltip events of widgets that carry a tooltip text with one shared balloon window, and
// tooltips that widgets raise themselves (QToolTip::showText, e.g. item views) are taken over
// by the balloon as soon as Qt's own tooltip label appears.
class PbBalloonToolTips : public QObject {
    Q_OBJECT
public:
    // May change the text (empty: nothing is shown) and the point the balloon's top-left is
    // placed at; returns false to show nothing. Given the control and the cursor position.
    using ShowHintHandler = std::function<bool(QString& hint, QPoint& pos, QWidget* control)>;

    explicit PbBalloonToolTips(QObject* parent = nullptr);
    ~PbBalloonToolTips() override;

    TPbBalloonHintControl* hintWindow() const { return FHintWindow.get(); }
    void setShowHintHandler(ShowHintHandler handler) { FOnShowHint = std::move(handler); }
    // What a tooltip event over control at the global cursor position does; false when there
    // was nothing to show.
    bool showHint(QWidget* control, const QPoint& globalCursorPos);
    void hideHint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();
    void place(const QString& text, QPoint pos, const QPoint& globalCursorPos, QWidget* control);
    void takeOverToolTipLabel(QWidget* label);

    std::unique_ptr<TPbBalloonHintControl> FHintWindow;
    QPointer<QWidget> FControl;
    QString FShownText;
    bool FFollowToolTip = true; // shown for control->toolTip(), which is watched for changes
    QTimer* FPoll = nullptr;
    ShowHintHandler FOnShowHint;
};

// Installs the balloon tooltips for the running application (once; later calls return the same
// object, which lives as long as the application object).
PbBalloonToolTips* installPbBalloonToolTips();
