#pragma once
// A push button that paints itself: its own face and edge colours, separate fonts for the
// normal, active and mouse-over states, a flat style that shows its edges only under the mouse,
// multi-line captions with alignment and offsets, and clicks that count only inside the area
// within its bevels and inner frame.
#include "platform/Font.h"
#include "widgets/QenBevel.h"

#include <QPushButton>
#include <QStringList>

#include <functional>

enum TNHAlignment { haLeft, haCenter, haRight };
enum TNVAlignment { vaTop, vaCenter, vaBottom };
enum TQBTestShow { tsMouseIn, tsFocusIn, tsNormal };
enum TButtonStyle { bsStd, bsIELike, bsNone };

// The button's colour set. Every change repaints the button.
class TQenColors {
public:
    explicit TQenColors(std::function<void()> onChange) : FOnChange(std::move(onChange)) {}

    TColor Color() const { return FColor; }
    // Keeps the mouse-over face in step while it was the same as the face.
    void SetColor(TColor v);
    TColor MouseInColor() const { return FMouseInColor; }
    void SetMouseInColor(TColor v) { set(FMouseInColor, v); }
    TColor EdgeHighlight() const { return FEdgeHighlight; }
    void SetEdgeHighlight(TColor v) { set(FEdgeHighlight, v); }
    TColor EdgeShadow() const { return FEdgeShadow; }
    void SetEdgeShadow(TColor v) { set(FEdgeShadow, v); }
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor v) { set(FFrameColor, v); }
    TColor FocusFrameColor() const { return FFocusFrameColor; }
    void SetFocusFrameColor(TColor v) { set(FFocusFrameColor, v); }
    TColor MouseInFrameColor() const { return FMouseInFrameColor; }
    void SetMouseInFrameColor(TColor v) { set(FMouseInFrameColor, v); }

private:
    void set(TColor& field, TColor v);

    std::function<void()> FOnChange;
    TColor FColor = clBtnFace;
    TColor FMouseInColor = clBtnFace;
    TColor FEdgeHighlight = clBtnHighlight;
    TColor FEdgeShadow = clBtnShadow;
    TColor FFrameColor = clBtnFace;
    TColor FFocusFrameColor = clWindowFrame;
    TColor FMouseInFrameColor = clWindowFrame;
};

// The button's three fonts. A new normal font carries its size, style, name and character set
// over to the focus and mouse-over fonts wherever those still matched the previous normal font,
// so a font given its own size or style keeps it.
class TQenFonts {
public:
    TQenFonts(const TFont& initial, std::function<void()> onChange);

    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& f);
    const TFont& FocusFont() const { return FFocusFont; }
    void SetFocusFont(const TFont& f);
    const TFont& MouseInFont() const { return FMouseInFont; }
    void SetMouseInFont(const TFont& f);

private:
    std::function<void()> FOnChange;
    TFont FFont;
    TFont FFocusFont;
    TFont FMouseInFont;
    TFont FOldFont; // the normal font before the last change
};

class TQenButton : public QPushButton {
    Q_OBJECT
public:
    explicit TQenButton(QWidget* AOwner = nullptr);
    ~TQenButton() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString& s);

    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v);
    TNHAlignment CapAlignH() const { return FCapAlignH; }
    void SetCapAlignH(TNHAlignment v);
    TNVAlignment CapAlignV() const { return FCapAlignV; }
    void SetCapAlignV(TNVAlignment v);
    bool CapFixed() const { return FCapFixed; }
    void SetCapFixed(bool v);
    int CapOffsetH() const { return FCapOffsetH; }
    void SetCapOffsetH(int v);
    int CapOffsetV() const { return FCapOffsetV; }
    void SetCapOffsetV(int v);
    // When not empty, these lines (joined by CR LF) are shown instead of Caption.
    const QStringList& CaptionLines() const { return FCaptionLines; }
    void SetCaptionLines(const QStringList& v);
    TQenColors& Colors() { return FColors; }
    const TQenColors& Colors() const { return FColors; }
    TQenFonts& Fonts() { return FFonts; }
    const TQenFonts& Fonts() const { return FFonts; }
    int FrameWidth() const { return FFrameWidth; }
    void SetFrameWidth(int v);
    int FrameHeight() const { return FFrameHeight; }
    void SetFrameHeight(int v);
    // Follow the parent's background colour (Colors.Color) / the parent's font (Fonts.Font).
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool v);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool v);
    bool ShowFocus() const { return FShowFocus; }
    void SetShowFocus(bool v);
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle v);
    // The state a form designer would show; it has no effect in the running program.
    TQBTestShow TestShow() const { return FTestShow; }
    void SetTestShow(TQBTestShow v) { FTestShow = v; }
    bool MouseIn() const { return FMouseIn; }

    // Active: focused or the default button of its dialog.
    bool IsFocused() const;
    // The area within the bevels and the inner frame: only presses and releases there click.
    QRect InnerRect() const;

    // A click from code: always passed on (there is no mouse position inside the button), and
    // never re-entered while a click is running. Mouse clicks count only when pressed and
    // released inside InnerRect.
    virtual void Click();

    std::function<void(QObject* Sender)> OnMouseEnter;
    std::function<void(QObject* Sender)> OnMouseLeave;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void MouseEnterNotify();
    const TFont& CurrentFont() const;
    QString CaptionText() const;
    void Changed() { update(); }

    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvNone;
    int FBevelWidth = 1;
    TNHAlignment FCapAlignH = haCenter;
    TNVAlignment FCapAlignV = vaCenter;
    bool FCapFixed = true;
    int FCapOffsetH = 0;
    int FCapOffsetV = 0;
    QStringList FCaptionLines;
    TQenColors FColors;
    TQenFonts FFonts;
    int FFrameWidth = 0;
    int FFrameHeight = 0;
    bool FParentColor = false;
    bool FParentFont = false;
    bool FShowFocus = true;
    TButtonStyle FStyle = bsStd;
    TQBTestShow FTestShow = tsNormal;
    bool FMouseIn = false;
    bool FClicking = false;
};
