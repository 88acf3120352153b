#pragma once
// A label that draws its caption at any angle around its centre, with raised, lowered or
// outlined letters, a 3-D shadow and letters filled with a tiled picture. The edge tab turns it by
// 90 or 270 degrees at a vertical screen edge and tells it the edge through Tag.
#include "platform/Color.h"
#include "platform/Font.h"
#include "widgets/TextShaping.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

class QPainter;

enum TvyrLabelStyle { vyrNormal, vyrRaised, vyrLowered, vyrOutLine };
enum TvyrEffectStyle { vyrFun, vyrExtrude, vyrCool };
enum TvyrOrientation { vyrLeft, vyrRight, vyrTop, vyrBottom, vyrLeftTop, vyrLeftBottom, vyrRightTop, vyrRightBottom };

// The 3-D shadow of one label; every change repaints the label.
class Tvyr3DEffect : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    TvyrEffectStyle Style() const { return FStyle; }
    TvyrOrientation Orientation() const { return FOrientation; }
    quint16 Depth() const { return FDepth; }
    TColor ShadowedColor() const { return FShadowedColor; }
    void SetStyle(TvyrEffectStyle v);
    void SetOrientation(TvyrOrientation v);
    void SetDepth(quint16 v);
    void SetShadowedColor(TColor v);

    // The shadow's offset for a depth and direction.
    static QPoint Offset(TvyrOrientation o, int depth);

Q_SIGNALS:
    void Changed();

private:
    TvyrEffectStyle FStyle = vyrCool;
    TvyrOrientation FOrientation = vyrRightBottom;
    quint16 FDepth = 0;
    TColor FShadowedColor = clGray;
};

class TvyrLabel : public QWidget {
    Q_OBJECT
public:
    explicit TvyrLabel(QWidget* parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& s);
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& f);
    // The background; with ParentColor on, the parent's background colour.
    TColor Color() const;
    void SetColor(TColor c);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool on);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool on);
    // The screen edge the label stands at (0 left, 1 top, 2 right, 3 bottom); other values
    // centre the text.
    int Tag() const { return FTag; }
    void SetTag(int t);

    int Angle() const { return FAngle; }
    // A non-zero angle with a font that cannot be turned is refused with the error beep and a
    // message; angles outside 0..360 are ignored.
    void SetAngle(int v);
    TvyrLabelStyle Style() const { return FStyle; }
    void SetStyle(TvyrLabelStyle v);
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int v);
    const QPixmap& Glyph() const { return FGlyph; }
    void SetGlyph(const QPixmap& pm);
    Tvyr3DEffect* Effect3D() const { return F3DEffect; }
    // With AutoSize on, the label takes the size of its caption (the box of the turned text) at
    // every change of caption, font or angle; switching it on sizes the label at once.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool on);

    // A caption drawn ahead of its time (a ticking clock's next seconds): its text, the caption it
    // follows, the part of the label it changes from that one and that part's picture (RGB32).
    struct DrawnAhead {
        QString caption;
        QString before;
        QRect area;
        QImage picture;
        quint64 looks = 0;
    };
    // Draws captions ahead, each following the one before it, the first following the caption
    // shown. Empty when the label is not drawn from what it alone says (transparent, in the
    // parent's colour, through a picture, outlined, sized to its caption) or not on the screen.
    QList<DrawnAhead> DrawAhead(const QStringList& captions);
    // Shows a caption drawn ahead, which must follow the caption shown, in the looks it was
    // drawn in (no repaint since): the label takes it as its caption and its picture goes into
    // the window's picture, which the toolkit shows again when the window is exposed. The caller
    // sends the picture to the screen. False, with nothing changed, when any of that fails.
    bool ShowDrawnAhead(const DrawnAhead& d);

    // Where the caption's unturned top-left corner goes: centred on the label, then moved to
    // the start of the edge the label stands at. text is the caption's size in the unturned
    // font, letterI the size of the letter "i".
    static QPoint TextOrigin(int angle, int tag, QSize label, QSize text, QSize letterI);
    // Whether the font's outlines can be turned (a scalable outline font).
    static bool IsTrueTypeFont(const QFont& f);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Draws the pieces that reach into the caption's stretch [from, to] (along the text, from
    // its start), the rest being outside what is repainted.
    void drawCaption(QPainter& p, int x, int y, TColor c, qreal from, qreal to) const;
    // Paints the label's area (in its own coordinates) with wp, which paints on the label.
    void paintArea(QPainter& wp, const QRect& area);
    // Takes s as the caption, to be laid out when next measured or drawn.
    void setCaptionText(const QString& s);
    // The same, and the part of the label the change from the caption before it repaints.
    QRect replaceCaption(const QString& s);
    // The area as the label paints it (RGB32), kept by what it shows while the looks stay.
    QImage areaPicture(const QRect& area);
    // The stretch of the caption (along it, from its start at origin) that reaches into area.
    std::pair<qreal, qreal> captionStretch(const QRect& area, QPoint origin) const;
    QPainterPath captionPath(const QFont& f, int x, int y) const;
    void adjustSize();
    // The part of the label a new caption changes, given the pieces of the caption it replaces:
    // from the first piece that changed to the end of the text; the whole label when the text
    // moves as a whole (centred) or is drawn in ways that reach further.
    // beforeWidth: the replaced caption's width when known, or -1.
    QRect changedArea(const QString& beforeText, const QList<TextPieces::Placed>& before, int beforeWidth) const;
    // The caption's width in the label's font, measured once per caption and font.
    int captionWidth() const;
    // Where the caption starts (see TextOrigin), and whether that is the same whatever its width.
    QPoint captionOrigin() const;
    bool originIgnoresWidth() const;
    QSize letterISize() const;
    // The font's line height, found once per font.
    int textHeight() const;
    void forgetLayout();
    bool trueType() const;

    QString FCaption;
    TFont FFont;
    // The font as drawn, and whether it can be turned: found once per font, not at every paint.
    QFont FQFont;
    mutable int FTrueType = -1;
    // The caption laid out in pieces shaped once and kept (see TextPieces): a ticking clock,
    // whose pieces recur, is drawn without shaping any text, and every paint draws the same
    // pieces at the same places, so a repaint of a part shows what a repaint of the whole shows.
    TextPieces FText;
    mutable int FCaptionWidth = -1;
    mutable int FLetterIWidth = -1;
    mutable int FTextHeight = -1;
    mutable int FAscent = 0;
    TColor FColor = clBtnFace;
    bool FParentColor = false;
    bool FTransparent = false;
    // Changes of the label's looks (font, colours, style, angle, size...) so far: a caption drawn
    // ahead before the last of them would show the looks of before.
    quint64 FLooks = 0;
    static constexpr qsizetype kAreaPicturesKept = 128;
    QHash<QString, QImage> FAreaPictures;
    quint64 FAreaPicturesLooks = 0;
    int FTag = 0;
    TvyrLabelStyle FStyle = vyrNormal;
    int FAngle = 0;
    Tvyr3DEffect* F3DEffect;
    QPixmap FGlyph;
    int FPenWidth = 1;
    bool FAutoSize = false;
};
