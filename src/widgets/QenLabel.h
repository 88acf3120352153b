#pragma once
// A text label with inner margins, an optional one-pixel shadow, bevels, an optional gradient
// border, and two extra alignments (the text twice: left and right; three times: left, centre
// and right). With AutoSize it sizes itself to its text plus margins and bevels.
#include "platform/Font.h"
#include "widgets/QenBevel.h"
#include "widgets/TextShaping.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

enum TQenLBLAlignment { taLeftJustify, taRightJustify, taCenter, taSplit, taTriple };
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TQenLabel : public QWidget {
    Q_OBJECT
public:
    explicit TQenLabel(QWidget* AOwner = nullptr);
    // A label whose size is set from outside from the start (AutoSize off): it measures nothing
    // and loads no font until it is painted.
    enum FixedSizeTag { FixedSize };
    TQenLabel(QWidget* AOwner, FixedSizeTag);
    ~TQenLabel() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& s);
    // A shorter form of the caption, drawn in its place where the caption does not fit (empty:
    // the caption itself). A new caption clears it; the size follows the caption.
    QString ShownText() const { return FShownText.isEmpty() ? FCaption : FShownText; }
    void SetShownText(const QString& s);
    // Both at once: the label is repainted where what it draws changes, once.
    void SetCaption(const QString& caption, const QString& shownText);
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& f);
    // The font the caption is drawn with (Font as converted once per change): measuring with it
    // measures what is drawn, without converting and looking the font up again.
    const QFont& DrawnFont() const;
    // The width of text as a line drawn by this label: a text drawn in pieces is measured from
    // the pieces the label keeps to draw it (a clock's recur from second to second).
    qreal LineWidth(const QString& text) const;
    // Background colour, used unless Transparent.
    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    TQenLBLAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TQenLBLAlignment v);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout v);

    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v);
    int LeftMargins() const { return FLeftMargins; }
    void SetLeftMargins(int v);
    int RightMargins() const { return FRightMargins; }
    void SetRightMargins(int v);
    int TopMargins() const { return FTopMargins; }
    void SetTopMargins(int v);
    int BottomMargins() const { return FBottomMargins; }
    void SetBottomMargins(int v);
    bool UseGradientBevel() const { return FUseGradientBevel; }
    void SetUseGradientBevel(bool v);
    int GradienHeight() const { return FGradienHeight; }
    void SetGradienHeight(int v);
    int GradienWidth() const { return FGradienWidth; }
    void SetGradienWidth(int v);
    TColor GradientColor1() const { return FGradientColor1; }
    void SetGradientColor1(TColor c);
    TColor GradientColor2() const { return FGradientColor2; }
    void SetGradientColor2(TColor c);
    // clNone: no shadow; otherwise the text is first drawn one pixel right and down in this colour.
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor c);
    // A free text the label only keeps for its owner.
    QString Value() const { return FValue; }
    void SetValue(const QString& v) { FValue = v; }

    // A caption drawn ahead of its time (a ticking clock's next seconds): its text, the caption it
    // follows, and the part of the window (in its coordinates) that showing it changes, with what
    // that part shows before and after.
    struct DrawnAhead {
        QString caption;
        QString shownText;
        QString before;
        QString beforeShownText;
        QRect area;
        QImage picture;
        QImage beforePicture;
        // The label's place in its window when drawn.
        QRect label;
    };
    // Draws captions ahead, each following the one before it, the first following the caption
    // shown, as a paint of the window draws them (with what lies below the label); shownTexts,
    // when given, holds each one's shorter form (empty: the caption itself). Empty when the label
    // sizes itself to its caption or is not on the screen.
    QList<DrawnAhead> DrawAhead(const QStringList& captions, const QStringList& shownTexts = {});
    // Shows a caption drawn ahead, which must follow the caption shown, where the window's picture
    // still holds what it was drawn to follow: the label takes it as its caption and its picture
    // goes into the window's picture, which the toolkit shows again when the window is exposed.
    // The caller sends the picture to the screen. False, with nothing changed, when any of that
    // fails.
    bool ShowDrawnAhead(const DrawnAhead& d);

    // Sizes the label to its text (when AutoSize is on): the text's own size, plus both side
    // margins (the width then made odd), plus the top and bottom margins, plus every bevel twice.
    void AdjustBounds();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QSize TextSize() const;
    // TextSize().height(), found without measuring the widths.
    int TextHeight() const;
    // Where the text is drawn: inside the bevels and side margins, one line high.
    QRect textRect() const;
    // A new shown text repaints only what it changes while the label stays as it was shown.
    void updateText(const QString& before, QSize was);
    // The part of the label that drawing the shown text in place of before changes: the span
    // of the pieces that changed, old and new; the whole label where the line moves as a whole
    // or is not drawn in pieces.
    QRect changedArea(const QString& before) const;
    // One plain line of enabled text is drawn from pieces shaped once and kept (TextPieces).
    bool drawnInPieces(const QString& text) const;
    TextPieces& pieces(const QString& text) const;
    // Where a line of that width starts in the text rectangle tr, for the alignment.
    qreal lineStart(const QRect& tr, qreal width) const;
    void RebuildGradient();
    int BevelTotal() const;
    // Takes a caption and its shorter form without repainting anything.
    void setCaptionQuietly(const QString& caption, const QString& shownText);
    QRect rectInWindow() const;

    QString FCaption;
    QString FShownText;
    TFont FFont;
    // FFont as drawn, converted when first needed after a change (measuring or painting): a
    // label whose size does not follow its text loads no font until it is painted.
    mutable QFont FQFont;
    mutable bool FQFontKnown = false;
    // The caption's size in FQFont (a pixel-sized font: the screen's density does not change it),
    // measured once per change of either, since measuring shapes the whole text.
    mutable QSize FTextSize;
    mutable bool FTextSizeKnown = false;
    mutable TextPieces FPieces;
    mutable bool FPiecesFontKnown = false;
    mutable unsigned FPiecesGeneration = 0;
    TColor FColor = clBtnFace;
    bool FTransparent = false;
    bool FAutoSize = true;
    TQenLBLAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvNone;
    int FBevelWidth = 1;
    int FLeftMargins = 0;
    int FRightMargins = 0;
    int FTopMargins = 0;
    int FBottomMargins = 0;
    bool FUseGradientBevel = false;
    int FGradienHeight = 2;
    int FGradienWidth = 4;
    TColor FGradientColor1 = 0xCEF3FF;
    TColor FGradientColor2 = 0x0096E7;
    TColor FShadowColor = clNone;
    QString FValue;
    QImage FGradient;
};
