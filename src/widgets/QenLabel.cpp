#include "widgets/QenLabel.h"

#include "widgets/DrawnAhead.h"
#include "widgets/TextShaping.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

TQenLabel::TQenLabel(QWidget* AOwner) : QWidget(AOwner) {
    AdjustBounds();
}

TQenLabel::TQenLabel(QWidget* AOwner, FixedSizeTag) : QWidget(AOwner), FAutoSize(false) {}

const QFont& TQenLabel::DrawnFont() const {
    if (!FQFontKnown) {
        FQFont = FFont.toQFont();
        FQFontKnown = true;
    }
    return FQFont;
}

void TQenLabel::SetFont(const TFont& f) {
    if (FFont == f) {
        return;
    }
    FFont = f;
    FQFontKnown = false;
    FTextSizeKnown = false;
    FPiecesFontKnown = false;
    AdjustBounds();
    update();
}

TQenLabel::~TQenLabel() = default;

#define QEN_LABEL_SETTER(Name, Type, Resize)                                                                           \
    void TQenLabel::Set##Name(Type v) {                                                                                \
        if (F##Name == v) {                                                                                            \
            return;                                                                                                    \
        }                                                                                                              \
        F##Name = v;                                                                                                   \
        if (Resize) {                                                                                                  \
            AdjustBounds();                                                                                            \
        }                                                                                                              \
        update();                                                                                                      \
    }

void TQenLabel::SetCaption(const QString& v) {
    if (FCaption == v) {
        return;
    }
    SetCaption(v, QString());
}

void TQenLabel::SetCaption(const QString& caption, const QString& shownText) {
    if (FCaption == caption && FShownText == shownText) {
        return;
    }
    const QString before = ShownText();
    const QSize was = size();
    if (FCaption != caption) {
        FCaption = caption;
        FTextSizeKnown = false;
        AdjustBounds();
    }
    FShownText = shownText;
    updateText(before, was);
}

void TQenLabel::SetShownText(const QString& v) {
    if (FShownText == v) {
        return;
    }
    const QString before = ShownText();
    FShownText = v;
    updateText(before, size());
}

void TQenLabel::setCaptionQuietly(const QString& caption, const QString& shownText) {
    if (FCaption != caption) {
        FCaption = caption;
        FTextSizeKnown = false;
    }
    FShownText = shownText;
}

QRect TQenLabel::rectInWindow() const {
    return QRect(mapTo(window(), QPoint(0, 0)), size());
}

QList<TQenLabel::DrawnAhead> TQenLabel::DrawAhead(const QStringList& captions, const QStringList& shownTexts) {
    QList<DrawnAhead> ahead;
    if (FAutoSize || !isVisible() || !updatesEnabled() || size().isEmpty()) {
        return ahead;
    }
    // Each caption is drawn as the whole window would paint the label's place, which holds
    // whatever shows through a transparent label; the part that changes from the one before is
    // where the two pictures differ.
    QWidget* top = window();
    const QRect label = rectInWindow();
    const QString caption = FCaption;
    const QString shownText = FShownText;
    QImage before = RenderWindowArea(top, label);
    ahead.reserve(captions.size());
    for (qsizetype i = 0; i < captions.size(); ++i) {
        DrawnAhead d{captions[i], shownTexts.value(i), FCaption, FShownText, {}, {}, {}, label};
        const QString drawnBefore = ShownText();
        setCaptionQuietly(d.caption, d.shownText);
        if (ShownText() == drawnBefore) {
            // The same text draws the same pixels: nothing to put.
            ahead.append(std::move(d));
            continue;
        }
        QImage after = RenderWindowArea(top, label);
        const QRect changed = DifferingArea(before, after);
        d.area = changed.translated(label.topLeft());
        if (!changed.isEmpty()) { // (an empty rectangle would copy the whole picture)
            d.picture = after.copy(changed);
            d.beforePicture = before.copy(changed);
        }
        ahead.append(std::move(d));
        before = std::move(after);
    }
    setCaptionQuietly(caption, shownText);
    return ahead;
}

bool TQenLabel::ShowDrawnAhead(const DrawnAhead& d) {
    if (d.before != FCaption || d.beforeShownText != FShownText || !isVisible() || !updatesEnabled() ||
        d.label != rectInWindow()) {
        return false;
    }
    // The window's picture must hold what the caption was drawn to follow: a change of looks
    // painted since (colours, font, what lies below) refuses it.
    if (!d.area.isEmpty() && !PutInBackingStore(window(), d.area, d.picture, d.beforePicture)) {
        return false;
    }
    setCaptionQuietly(d.caption, d.shownText);
    return true;
}

void TQenLabel::updateText(const QString& before, QSize was) {
    if (!isVisible() || size() != was) {
        update();
        return;
    }
    update(changedArea(before));
}

QEN_LABEL_SETTER(Color, TColor, false)
QEN_LABEL_SETTER(Transparent, bool, false)
QEN_LABEL_SETTER(AutoSize, bool, true)
QEN_LABEL_SETTER(Alignment, TQenLBLAlignment, false)
QEN_LABEL_SETTER(Layout, TTextLayout, false)
QEN_LABEL_SETTER(BevelInner, TBevelCut, true)
QEN_LABEL_SETTER(BevelOuter, TBevelCut, true)
QEN_LABEL_SETTER(BevelWidth, int, true)
QEN_LABEL_SETTER(LeftMargins, int, true)
QEN_LABEL_SETTER(RightMargins, int, true)
QEN_LABEL_SETTER(TopMargins, int, true)
QEN_LABEL_SETTER(BottomMargins, int, true)
QEN_LABEL_SETTER(GradienHeight, int, false)
QEN_LABEL_SETTER(GradienWidth, int, false)
QEN_LABEL_SETTER(ShadowColor, TColor, false)
#undef QEN_LABEL_SETTER

void TQenLabel::SetUseGradientBevel(bool v) {
    if (FUseGradientBevel == v) {
        return;
    }
    FUseGradientBevel = v;
    RebuildGradient();
    update();
}

void TQenLabel::SetGradientColor1(TColor c) {
    if (FGradientColor1 == c) {
        return;
    }
    FGradientColor1 = c;
    RebuildGradient();
    update();
}

void TQenLabel::SetGradientColor2(TColor c) {
    if (FGradientColor2 == c) {
        return;
    }
    FGradientColor2 = c;
    RebuildGradient();
    update();
}

int TQenLabel::BevelTotal() const {
    return (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
}

namespace {

QString displayText(const QString& s) {
    QString t = s;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// Text sizes measured before, for every label: measuring shapes the text, and a dialog made
// anew each time it opens measures the same captions in the same fonts every time. A label's
// drawn font follows from its face name, height and style alone (for the font set of the time);
// fonts of no height are left out (sized in points, their pixels follow the screen), and the sizes
// are dropped when the font set changes or too many texts were kept.
struct TextSizeKey {
    QString name;
    int height;
    int style;
    QString text;
    bool operator==(const TextSizeKey&) const = default;
};

size_t qHash(const TextSizeKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.name, k.height, k.style, k.text);
}

struct TextSizeCache {
    QHash<TextSizeKey, QSize> sizes;
    unsigned generation = 0;
};

constexpr qsizetype kTextSizesKept = 512;

QSize measureText(const QFont& font, const QString& caption) {
    const QFontMetrics fm(font);
    const QStringList lines = displayText(caption).split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& line : lines) {
        w = std::max(w, fm.horizontalAdvance(line));
    }
    return QSize(w, fm.height() * int(lines.size()));
}

} // namespace

QSize TQenLabel::TextSize() const {
    if (FTextSizeKnown) {
        return FTextSize;
    }
    if (FFont.Height == 0) {
        FTextSize = measureText(DrawnFont(), FCaption);
    } else {
        static TextSizeCache cache;
        const unsigned generation = FontSetGeneration();
        if (cache.generation != generation || cache.sizes.size() >= kTextSizesKept) {
            cache.sizes.clear();
            cache.generation = generation;
        }
        TextSizeKey key{FFont.Name, FFont.Height, FFont.Style, FCaption};
        const auto it = cache.sizes.constFind(key);
        if (it != cache.sizes.constEnd()) {
            FTextSize = *it;
        } else {
            FTextSize = measureText(DrawnFont(), FCaption);
            cache.sizes.insert(std::move(key), FTextSize);
        }
    }
    FTextSizeKnown = true;
    return FTextSize;
}

int TQenLabel::TextHeight() const {
    // The height TextSize gives, without measuring the lines' widths (shaping the text).
    return QFontMetrics(DrawnFont()).height() * int(displayText(FCaption).count(QLatin1Char('\n')) + 1);
}

void TQenLabel::AdjustBounds() {
    if (!FAutoSize) {
        return;
    }
    const QSize ts = TextSize();
    int w = ts.width() + FLeftMargins + FRightMargins;
    if (w % 2 == 0) {
        // An odd width gives centred text a middle pixel column.
        ++w;
    }
    int h = ts.height() + FTopMargins + FBottomMargins;
    const int bevels = 2 * BevelTotal();
    w += bevels;
    h += bevels;
    if (FAlignment == taRightJustify && w != width()) {
        // Right-aligned text keeps its right edge where it was.
        move(x() + width() - w, y());
    }
    resize(w, h);
    RebuildGradient();
}

QSize TQenLabel::sizeHint() const {
    if (FAutoSize) {
        return size();
    }
    const QSize ts = TextSize();
    const int bevels = 2 * BevelTotal();
    return QSize(ts.width() + FLeftMargins + FRightMargins + bevels,
                 ts.height() + FTopMargins + FBottomMargins + bevels);
}

void TQenLabel::RebuildGradient() {
    if (!FUseGradientBevel || width() <= 0 || height() <= 0) {
        FGradient = QImage();
        return;
    }
    FGradient = QImage(size(), QImage::Format_RGB888);
    FGradient.fill(toQColor(FGradientColor1));
    QPainter p(&FGradient);
    const QColor c1 = toQColor(FGradientColor1);
    const QColor c2 = toQColor(FGradientColor2);
    constexpr int bands = 16;
    for (int i = 0; i < bands; ++i) {
        const double t = double(i) / (bands - 1);
        const auto step = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
        const QColor c(step(c1.red(), c2.red()), step(c1.green(), c2.green()), step(c1.blue(), c2.blue()));
        const int top = i * height() / bands;
        const int bottom = (i + 1) * height() / bands;
        p.fillRect(QRect(0, top, width(), bottom - top), c);
    }
}

void TQenLabel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    RebuildGradient();
}

void TQenLabel::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        update();
    }
}

QRect TQenLabel::textRect() const {
    // Inside the bevels and the side margins, one line high.
    const int w = BevelTotal();
    QRect r = rect().adjusted(w, w, -w, -w);
    if (!FTransparent && FUseGradientBevel && !FGradient.isNull()) {
        r.adjust(1, 1, -1, -1); // inside the gradient's outline
    }
    const int th = TextHeight();
    const int left = r.left() + FLeftMargins;
    const int right = r.right() - FRightMargins;
    int top = r.top();
    switch (FLayout) {
    case tlTop:
        top = r.top() + FTopMargins;
        break;
    case tlCenter:
        top = r.top() - w + (height() - th - FTopMargins - FBottomMargins) / 2 + FTopMargins - 1;
        break;
    case tlBottom:
        top = height() - th - FBottomMargins - w;
        break;
    }
    return QRect(left, top, right - left + 1, th);
}

namespace {
// One line of text whose letters keep their places when others change, with no space at its end
// (where the line's width, which places a centred or right-aligned line, leaves it out).
bool plainLine(const QString& t) {
    return !t.isEmpty() && !t.back().isSpace() && !t.contains(QLatin1Char('\n')) && !t.contains(QLatin1Char('\t')) &&
           ShapesLetterByLetter(t);
}
} // namespace

bool TQenLabel::drawnInPieces(const QString& text) const {
    // (A right-to-left window mirrors the alignments: the painter places that line.)
    return isEnabled() && layoutDirection() == Qt::LeftToRight && plainLine(text);
}

TextPieces& TQenLabel::pieces(const QString& text) const {
    const unsigned generation = FontSetGeneration();
    if (!FPiecesFontKnown || FPiecesGeneration != generation) {
        // As the painter resolves the font for this label.
        FPieces.setFont(QFont(DrawnFont(), this));
        FPiecesFontKnown = true;
        FPiecesGeneration = generation;
    }
    if (FPieces.text() != text) {
        FPieces.setText(text);
    }
    return FPieces;
}

qreal TQenLabel::LineWidth(const QString& text) const {
    if (drawnInPieces(text)) {
        return pieces(text).advance();
    }
    return QFontMetricsF(DrawnFont()).horizontalAdvance(text);
}

qreal TQenLabel::lineStart(const QRect& tr, qreal width) const {
    // Where a line of that width starts, as the painter places an aligned line.
    switch (FAlignment) {
    case taRightJustify:
        return tr.x() + (tr.width() - width);
    case taCenter:
        return tr.x() + (tr.width() - width) / 2;
    default:
        return tr.x();
    }
}

QRect TQenLabel::changedArea(const QString& beforeShown) const {
    const QRect all = rect();
    const QString before = displayText(beforeShown);
    const QString after = displayText(ShownText());
    if (before == after) {
        return QRect(); // the same text draws the same pixels
    }
    if (!(FAlignment == taLeftJustify || FAlignment == taCenter || FAlignment == taRightJustify) ||
        !drawnInPieces(before) || !drawnInPieces(after)) {
        return all;
    }
    const QRect tr = textRect();
    if (tr.width() <= 0) {
        return all;
    }
    // The pieces before the first changed one stay where they were, as long as the line starts
    // where it did: always for left-aligned text, for other alignments when the width stays.
    const QList<TextPieces::Placed> old = pieces(before).placed();
    const qreal oldWidth = FPieces.advance();
    const QList<TextPieces::Placed>& now = pieces(after).placed();
    const qreal width = FPieces.advance();
    if (FAlignment != taLeftJustify && oldWidth != width) {
        return all;
    }
    // Only the pieces that changed (their text or their place), old and new, are drawn anew: a
    // clock's digits of the same width leave the rest of the line, a mark after it included, as
    // it was.
    qreal first = std::numeric_limits<qreal>::max();
    qreal last = std::numeric_limits<qreal>::lowest();
    // (A piece ends where the next starts: the old pieces' shapes may have been let go.)
    const auto changedPiece = [&](const QList<TextPieces::Placed>& line, qsizetype i, qreal lineWidth) {
        first = std::min(first, line[i].x);
        last = std::max(last, i + 1 < line.size() ? line[i + 1].x : lineWidth);
    };
    for (qsizetype i = 0; i < std::max(old.size(), now.size()); ++i) {
        const bool inOld = i < old.size();
        const bool inNow = i < now.size();
        if (inOld && inNow && old[i].text == now[i].text && old[i].x == now[i].x) {
            continue;
        }
        if (inOld) {
            changedPiece(old, i, oldWidth);
        }
        if (inNow) {
            changedPiece(now, i, width);
        }
    }
    if (first > last) {
        return QRect();
    }
    const qreal start = lineStart(tr, width);
    const qreal from = start + first;
    const qreal to = start + last;
    // Room for letters that reach beyond their advance, and for the shadow.
    const int margin = 2 + (tr.height() + 3) / 4 + (FShadowColor != clNone ? 1 : 0);
    const QRect changed =
        QRect(QPoint(int(std::floor(from)) - margin, all.top()), QPoint(int(std::ceil(to)) + margin, all.bottom())) &
        all;
    return changed.isEmpty() ? all : changed;
}

void TQenLabel::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    QRect r = rect();
    QenDrawBevel(p, r, FBevelOuter, FBevelWidth);
    QenDrawBevel(p, r, FBevelInner, FBevelWidth);

    if (!FTransparent) {
        p.fillRect(r, toQColor(isEnabled() ? FColor : clBtnFace));
        if (FUseGradientBevel && !FGradient.isNull()) {
            const QRect outline = r;
            r.adjust(1, 1, -1, -1);
            if (FGradienHeight == 0 || FGradienWidth == 0) {
                p.drawImage(r, FGradient, r);
            } else {
                const QRect bands[] = {
                    QRect(r.left(), r.top(), r.width(), FGradienHeight),
                    QRect(r.left(), r.bottom() - FGradienHeight + 1, r.width(), FGradienHeight),
                    QRect(r.left(), r.top(), FGradienWidth, r.height()),
                    QRect(r.right() - FGradienWidth + 1, r.top(), FGradienWidth, r.height()),
                };
                for (const QRect& b : bands) {
                    p.drawImage(b, FGradient, b);
                }
            }
            const QColor edge = toQColor(0xAD9E7B);
            p.setPen(edge);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(outline.adjusted(0, 0, -1, -1), 2, 2);
            // Fill the inner corner of each rounded corner so the border reads as one line.
            p.drawPoint(outline.left() + 1, outline.top() + 1);
            p.drawPoint(outline.right() - 1, outline.top() + 1);
            p.drawPoint(outline.left() + 1, outline.bottom() - 1);
            p.drawPoint(outline.right() - 1, outline.bottom() - 1);
        }
    }

    const QString text = displayText(ShownText());
    if (text.isEmpty()) {
        return;
    }
    p.setFont(DrawnFont());
    const QRect tr = textRect();

    if (drawnInPieces(text) && FAlignment != taSplit && FAlignment != taTriple) {
        // Laid out from pieces shaped once and kept (a clock's recur from second to second), as
        // the painter lays the whole line out: its baseline at the line's ascent, aligned by its
        // width; only the pieces in the repainted area are drawn.
        const TextPieces& line = pieces(text);
        const QPointF origin(lineStart(tr, line.advance()), tr.top());
        const QRectF area = e->rect();
        const qreal from = area.left() - origin.x() - tr.height();
        const qreal to = area.right() + 1 - origin.x() + tr.height();
        if (FShadowColor != clNone) {
            p.setPen(toQColor(FShadowColor));
            line.draw(p, origin + QPointF(1, 1), line.ascent(), from - 1, to);
        }
        p.setPen(toQColor(FFont.Color));
        line.draw(p, origin, line.ascent(), from, to);
        return;
    }
    const auto drawAligned = [&](int hflag) {
        const int flags = hflag | Qt::AlignTop | Qt::TextDontClip | Qt::TextExpandTabs;
        if (isEnabled()) {
            if (FShadowColor != clNone) {
                p.setPen(toQColor(FShadowColor));
                p.drawText(tr.translated(1, 1), flags, text);
            }
            p.setPen(toQColor(FFont.Color));
            p.drawText(tr, flags, text);
        } else {
            QenDrawDisabledText(p, tr, flags, text);
        }
    };
    switch (FAlignment) {
    case taLeftJustify:
        drawAligned(Qt::AlignLeft);
        break;
    case taRightJustify:
        drawAligned(Qt::AlignRight);
        break;
    case taCenter:
        drawAligned(Qt::AlignHCenter);
        break;
    case taSplit:
        drawAligned(Qt::AlignLeft);
        drawAligned(Qt::AlignRight);
        break;
    case taTriple:
        drawAligned(Qt::AlignLeft);
        drawAligned(Qt::AlignHCenter);
        drawAligned(Qt::AlignRight);
        break;
    }
}
