#include "widgets/vyrLabel.h"

#include "widgets/DrawnAhead.h"
#include "widgets/TextShaping.h"
#include "widgets/UserMessage.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Nearest integer, halves to even (the rounding the placement rule is written with).
int nint(double v) {
    return int(std::nearbyint(v));
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

// All labels draw through one off-screen picture that only ever grows.
QImage& sharedPicture(QSize atLeast) {
    static QImage picture;
    if (picture.width() < atLeast.width() || picture.height() < atLeast.height()) {
        picture = QImage(std::max(picture.width(), atLeast.width()), std::max(picture.height(), atLeast.height()),
                         QImage::Format_ARGB32_Premultiplied);
    }
    return picture;
}

QColor opaque(TColor c) {
    return toQColor(ColorToRGB(c));
}

} // namespace

void Tvyr3DEffect::SetStyle(TvyrEffectStyle v) {
    FStyle = v;
    Q_EMIT Changed();
}

void Tvyr3DEffect::SetOrientation(TvyrOrientation v) {
    FOrientation = v;
    Q_EMIT Changed();
}

void Tvyr3DEffect::SetDepth(quint16 v) {
    FDepth = v;
    Q_EMIT Changed();
}

void Tvyr3DEffect::SetShadowedColor(TColor v) {
    FShadowedColor = v;
    Q_EMIT Changed();
}

QPoint Tvyr3DEffect::Offset(TvyrOrientation o, int d) {
    switch (o) {
    case vyrLeft:
        return {-d, 0};
    case vyrRight:
        return {d, 0};
    case vyrTop:
        return {0, -d};
    case vyrBottom:
        return {0, d};
    case vyrLeftTop:
        return {-d, -d};
    case vyrLeftBottom:
        return {-d, d};
    case vyrRightTop:
        return {d, -d};
    case vyrRightBottom:
        return {d, d};
    }
    return {};
}

TvyrLabel::TvyrLabel(QWidget* parent) : QWidget(parent), FQFont(FFont.toQFont()), F3DEffect(new Tvyr3DEffect(this)) {
    FText.setFont(FQFont);
    connect(F3DEffect, &Tvyr3DEffect::Changed, this, [this] {
        ++FLooks;
        update();
    });
    // Every pixel is painted opaque (unless transparent): the parent need not paint below.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TvyrLabel::SetCaption(const QString& s) {
    // The tab's clock sets its caption at every idle pass: only a new text repaints, or each
    // repaint would bring the next idle pass at once.
    if (s == FCaption) {
        return;
    }
    if (FAutoSize || !isVisible()) {
        // Not on the screen (or sized anew): there is no drawn part to keep, and the caption is
        // laid out when it is first measured or painted (a start sets the tab's caption before
        // the tab is shown).
        setCaptionText(s);
        adjustSize();
        update();
        return;
    }
    // A ticking clock changes its last pieces only: repainting (and sending to the screen) just
    // those keeps a tick cheap.
    update(replaceCaption(s));
}

void TvyrLabel::setCaptionText(const QString& s) {
    FCaption = s;
    FText.setText(s);
    forgetLayout();
}

QRect TvyrLabel::replaceCaption(const QString& s) {
    const QList<TextPieces::Placed> before = FText.placed();
    const int beforeWidth = FCaptionWidth;
    const QString beforeText = FCaption;
    setCaptionText(s);
    return changedArea(beforeText, before, beforeWidth);
}

QList<TvyrLabel::DrawnAhead> TvyrLabel::DrawAhead(const QStringList& captions) {
    QList<DrawnAhead> ahead;
    if (FTransparent || FParentColor || !FGlyph.isNull() || FStyle == vyrOutLine || FAutoSize || !isVisible() ||
        size().isEmpty()) {
        return ahead;
    }
    const QString shown = FCaption;
    ahead.reserve(captions.size());
    for (const QString& caption : captions) {
        // As SetCaption would change the label, but drawn into a picture of its own.
        const QString before = FCaption;
        const QRect area = replaceCaption(caption);
        ahead.append(DrawnAhead{caption, before, area, areaPicture(area), FLooks});
    }
    setCaptionText(shown);
    return ahead;
}

QImage TvyrLabel::areaPicture(const QRect& area) {
    // What an area shows depends, beyond the label's looks, only on the pieces drawn in it and
    // their places: a clock's seconds recur every minute, and so do their pictures.
    if (FAreaPicturesLooks != FLooks) {
        FAreaPictures.clear();
        FAreaPicturesLooks = FLooks;
    }
    const QPoint origin = captionOrigin();
    const auto [from, to] = captionStretch(area, origin);
    QString key = QStringLiteral("%1 %2 %3 %4 %5 %6")
                      .arg(area.x())
                      .arg(area.y())
                      .arg(area.width())
                      .arg(area.height())
                      .arg(origin.x())
                      .arg(origin.y());
    for (const TextPieces::Placed& placed : FText.placed()) {
        if (TextPieces::Reaches(placed, from, to)) {
            key += QChar(0x1F) + placed.text + QChar(0x1F) + QString::number(placed.x);
        }
    }
    if (const auto found = FAreaPictures.constFind(key); found != FAreaPictures.constEnd()) {
        return *found;
    }
    if (FAreaPictures.size() >= kAreaPicturesKept) {
        FAreaPictures.clear();
    }
    QImage picture(area.size(), QImage::Format_RGB32);
    {
        QPainter wp(&picture);
        wp.translate(-area.topLeft());
        paintArea(wp, area);
    }
    FAreaPictures.insert(key, picture);
    return picture;
}

std::pair<qreal, qreal> TvyrLabel::captionStretch(const QRect& area, QPoint origin) const {
    // The stretch of the caption that reaches into the area, with room for the shadow and the
    // raised and lowered letters' offsets and for glyphs reaching beyond their advance.
    const int margin = 4 + F3DEffect->Depth();
    QTransform t;
    t.translate(origin.x(), origin.y());
    t.rotate(-(((FAngle % 360) + 360) % 360));
    const QRectF along = t.inverted().mapRect(QRectF(area));
    return {along.left() - margin, along.right() + margin};
}

bool TvyrLabel::ShowDrawnAhead(const DrawnAhead& d) {
    if (d.before != FCaption || d.looks != FLooks || !isVisible() || !updatesEnabled()) {
        return false;
    }
    QWidget* top = window();
    if (!PutInBackingStore(top, d.area.translated(mapTo(top, QPoint(0, 0))), d.picture)) {
        return false;
    }
    setCaptionText(d.caption);
    return true;
}

void TvyrLabel::SetFont(const TFont& f) {
    ++FLooks;
    FFont = f;
    FQFont = FFont.toQFont();
    FTrueType = -1;
    FText.setFont(FQFont);
    forgetLayout();
    FLetterIWidth = -1;
    FTextHeight = -1;
    adjustSize();
    update();
}

bool TvyrLabel::trueType() const {
    if (FTrueType < 0) {
        FTrueType = IsTrueTypeFont(FQFont);
    }
    return FTrueType;
}

void TvyrLabel::forgetLayout() {
    FCaptionWidth = -1;
}

int TvyrLabel::captionWidth() const {
    if (FCaptionWidth < 0) {
        FCaptionWidth = QFontMetrics(FQFont).horizontalAdvance(FCaption);
    }
    return FCaptionWidth;
}

bool TvyrLabel::originIgnoresWidth() const {
    // Each term of the origin rounds a multiple of the width, so it is the same for every width
    // when it is the same for none and for the widest.
    const int h = textHeight();
    const QSize letterI = letterISize();
    return TextOrigin(FAngle, FTag, size(), QSize(0, h), letterI) ==
           TextOrigin(FAngle, FTag, size(), QSize(std::numeric_limits<int>::max(), h), letterI);
}

QPoint TvyrLabel::captionOrigin() const {
    // A ticking caption is measured only where its width moves it: a caption that starts at
    // the label's end (the tab's, at every edge) is drawn without shaping it a second time.
    const int h = textHeight();
    const int w = originIgnoresWidth() ? 0 : captionWidth();
    return TextOrigin(FAngle, FTag, size(), QSize(w, h), letterISize());
}

QSize TvyrLabel::letterISize() const {
    if (FLetterIWidth < 0) {
        FLetterIWidth = QFontMetrics(FQFont).horizontalAdvance(QStringLiteral("i"));
    }
    return {FLetterIWidth, textHeight()};
}

int TvyrLabel::textHeight() const {
    if (FTextHeight < 0) {
        const QFontMetrics fm(FQFont);
        FTextHeight = fm.height();
        FAscent = fm.ascent();
    }
    return FTextHeight;
}

QRect TvyrLabel::changedArea(const QString& beforeText, const QList<TextPieces::Placed>& before,
                             int beforeWidth) const {
    const QRect all = rect();
    if (FTransparent || !FGlyph.isNull() || FStyle == vyrOutLine || all.isEmpty()) {
        return all;
    }
    const QList<TextPieces::Placed>& now = FText.placed();
    qsizetype p = 0;
    while (p < now.size() && p < before.size() && now[p].text == before[p].text) {
        ++p;
    }
    if (p == 0) {
        return all;
    }
    // The first changed piece starts where the old one did (the pieces before it are the same);
    // past the end of the shorter text the old caption's end is the start.
    const qreal start = p < now.size() ? now[p].x : FText.advance();
    const QPoint origin = captionOrigin();
    if (!originIgnoresWidth()) {
        if (beforeWidth < 0) {
            beforeWidth = QFontMetrics(FQFont).horizontalAdvance(beforeText);
        }
        if (origin != TextOrigin(FAngle, FTag, size(), QSize(beforeWidth, textHeight()), letterISize())) {
            return all;
        }
    }
    // Raised and lowered letters are drawn up to 2 px off, the shadow its depth off; a glyph may
    // reach a little beyond its advance.
    const int margin = 4 + F3DEffect->Depth();
    const qreal length = width() + height() + 2 * margin; // beyond the label's far end
    QTransform t;
    t.translate(origin.x(), origin.y());
    t.rotate(-(((FAngle % 360) + 360) % 360));
    const QRect r = t.mapRect(QRectF(start - margin, -margin, length, textHeight() + 2 * margin)).toAlignedRect();
    const QRect changed = r.adjusted(-1, -1, 1, 1) & all;
    // Changed letters outside the label: the text does not run the way the label stands; the
    // whole label is repainted rather than trusting the measure.
    return changed.isEmpty() ? all : changed;
}

void TvyrLabel::SetAutoSize(bool on) {
    ++FLooks;
    FAutoSize = on;
    adjustSize();
}

void TvyrLabel::adjustSize() {
    if (!FAutoSize) {
        return;
    }
    const QRectF text(0, 0, captionWidth(), textHeight());
    QTransform t;
    t.rotate(-(((FAngle % 360) + 360) % 360));
    const QRect box = t.mapRect(text).toAlignedRect();
    resize(box.size());
}

TColor TvyrLabel::Color() const {
    if (FParentColor && parentWidget()) {
        return fromQColor(parentWidget()->palette().color(parentWidget()->backgroundRole()));
    }
    return FColor;
}

void TvyrLabel::SetColor(TColor c) {
    ++FLooks;
    FColor = c;
    FParentColor = false;
    update();
}

void TvyrLabel::SetParentColor(bool on) {
    ++FLooks;
    FParentColor = on;
    update();
}

void TvyrLabel::SetTransparent(bool on) {
    ++FLooks;
    FTransparent = on;
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

void TvyrLabel::SetTag(int t) {
    ++FLooks;
    FTag = t;
    update();
}

void TvyrLabel::SetAngle(int v) {
    ++FLooks;
    if (v != 0 && !trueType()) {
        errorBeep();
        showMessage(QStringLiteral("The Angle property is applicable for the TrueType fonts only"));
        return;
    }
    if (v != FAngle && v >= 0 && v <= 360) {
        FAngle = v;
        adjustSize();
        update();
    }
}

void TvyrLabel::SetStyle(TvyrLabelStyle v) {
    ++FLooks;
    FStyle = v;
    update();
}

void TvyrLabel::SetPenWidth(int v) {
    ++FLooks;
    FPenWidth = v;
    if (FStyle == vyrOutLine) {
        update();
    }
}

void TvyrLabel::SetGlyph(const QPixmap& pm) {
    ++FLooks;
    FGlyph = pm;
    update();
}

bool TvyrLabel::IsTrueTypeFont(const QFont& f) {
    const QFontInfo info(f);
    return QFontDatabase::isSmoothlyScalable(info.family(), QFontDatabase::styleString(info));
}

QPoint TvyrLabel::TextOrigin(int angle, int tag, QSize label, QSize text, QSize letterI) {
    const double theta = angle * M_PI / 180.0;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const int cx = label.width() / 2;
    const int cy = label.height() / 2;
    const double W = text.width();
    const double H = text.height();
    int x0 = cx - nint(c * W / 2) - nint(s * H / 2);
    int y0 = cy + nint(W / 2 * s) - nint(H / 2 * c);
    const double w = letterI.width();
    const double h = letterI.height();
    switch (tag) {
    case 0:
        y0 = -nint(s * w) - nint(c * h);
        break;
    case 1:
    case 3:
        x0 = nint(c * w) - nint(s * h);
        break;
    case 2:
        y0 = label.height() - nint(s * w) - nint(c * h);
        break;
    default:
        break;
    }
    return {x0, y0};
}

void TvyrLabel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ++FLooks;
    update();
}

void TvyrLabel::drawCaption(QPainter& p, int x, int y, TColor c, qreal from, qreal to) const {
    p.save();
    p.setPen(opaque(c));
    p.translate(x, y);
    p.rotate(-(((FAngle % 360) + 360) % 360));
    textHeight();
    FText.draw(p, QPointF(0, 0), FAscent, from, to);
    p.restore();
}

QPainterPath TvyrLabel::captionPath(const QFont& f, int x, int y) const {
    QPainterPath path;
    const int ascent = QFontMetrics(f).ascent();
    for (const TextPieces::Placed& placed : FText.placed()) {
        path.addText(QPointF(placed.x, ascent), f, placed.text);
    }
    QTransform t;
    t.translate(x, y);
    t.rotate(-(((FAngle % 360) + 360) % 360));
    return t.map(path);
}

void TvyrLabel::paintEvent(QPaintEvent* e) {
    const QSize size = this->size();
    if (size.isEmpty()) {
        return;
    }
    // Only what Qt asks for is drawn and sent on; the rest of the shared picture is stale.
    const QRect area = e->rect() & QRect(QPoint(0, 0), size);
    if (area.isEmpty()) {
        return;
    }
    QPainter wp(this);
    paintArea(wp, area);
}

void TvyrLabel::paintArea(QPainter& wp, const QRect& area) {
    const QSize size = this->size();
    const QFont& font = FQFont;
    const bool trueType = this->trueType();
    const bool pictureMode = !FGlyph.isNull() && trueType;
    const TColor labelColor = Color();
    const TColor background = isSystemColor(labelColor) ? TColor(0xC0C0C0) : ColorToRGB(labelColor);

    const QPoint origin = captionOrigin();
    const int x0 = origin.x();
    const int y0 = origin.y();

    const auto [from, to] = captionStretch(area, origin);

    QImage& picture = sharedPicture(size);
    const QColor fill = opaque(labelColor);
    {
        QPainter p(&picture);
        p.setClipRect(area);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, fill);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setFont(font);

        const int depth = F3DEffect->Depth();
        if (depth > 0) {
            const QPoint d = Tvyr3DEffect::Offset(F3DEffect->Orientation(), depth);
            const TColor shadow = ColorToRGB(F3DEffect->ShadowedColor());
            if (F3DEffect->Style() == vyrCool) {
                drawCaption(p, x0 + d.x(), y0 + d.y(), shadow, from, to);
            } else {
                const int n = std::max(std::abs(d.x()), std::abs(d.y()));
                for (int k = n; k >= 1; --k) {
                    TColor c = shadow;
                    if (F3DEffect->Style() == vyrFun) {
                        auto mix = [&](int s, int b) { return s + (k - 1) * (b - s) / n; };
                        c = rgbColor(mix(redOf(shadow), redOf(background)), mix(greenOf(shadow), greenOf(background)),
                                     mix(blueOf(shadow), blueOf(background)));
                    }
                    drawCaption(p, x0 + sign(d.x()) * k, y0 + sign(d.y()) * k, c, from, to);
                }
            }
        }

        switch (FStyle) {
        case vyrNormal:
            if (!pictureMode) {
                drawCaption(p, x0, y0, FFont.Color, from, to);
            }
            break;
        case vyrRaised:
            drawCaption(p, x0, y0, clBtnHighlight, from, to);
            if (FFont.Size() > 11) {
                drawCaption(p, x0 + 2, y0 + 2, clBtnShadow, from, to);
            }
            if (!pictureMode) {
                drawCaption(p, x0 + 1, y0 + 1, FFont.Color, from, to);
            }
            break;
        case vyrLowered: {
            drawCaption(p, x0 + 2, y0 + 2, clBtnHighlight, from, to);
            const bool systemColor = isSystemColor(labelColor);
            const TColor own = ColorToRGB(labelColor);
            // The letters sink into the parent's background from here on.
            FParentColor = true;
            if (!pictureMode) {
                auto darker = [](int ch) { return ch - ch / 3; };
                const TColor c =
                    systemColor ? clBtnShadow : rgbColor(darker(redOf(own)), darker(greenOf(own)), darker(blueOf(own)));
                drawCaption(p, x0 + 1, y0 + 1, c, from, to);
            }
            break;
        }
        case vyrOutLine:
            if (trueType) {
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.strokePath(captionPath(font, x0, y0), QPen(opaque(FFont.Color), FPenWidth));
                p.restore();
            } else {
                drawCaption(p, x0, y0, FFont.Color, from, to);
            }
            break;
        }

        if (pictureMode) {
            const int off = FStyle == vyrNormal ? 0 : 1;
            p.save();
            p.setClipPath(captionPath(font, x0 + off, y0 + off), Qt::IntersectClip);
            p.drawTiledPixmap(QRect(QPoint(0, 0), size), FGlyph);
            p.restore();
        }
    }

    if (!FTransparent) {
        wp.drawImage(area.topLeft(), picture, area);
        return;
    }
    QImage out = picture.copy(area);
    {
        // The label's colour is the colour key: those pixels let the parent show through.
        const QRgb key = fill.rgb();
        out = out.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                if ((line[x] | 0xFF000000u) == (key | 0xFF000000u)) {
                    line[x] = 0;
                }
            }
        }
    }
    wp.drawImage(area.topLeft(), out);
}
