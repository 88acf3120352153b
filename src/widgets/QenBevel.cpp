/*
 * Paints with one-pixel fills and two text passes. The bevel function just picks the colour order
 * and leaves both the rings and the shrinking of the caller's rectangle to the frame function.
 */
#include "widgets/QenBevel.h"

#include <QPainter>

void QenFrame3D(QPainter& p, QRect& r, TColor topColor, TColor bottomColor, int width) {
    const QColor top = toQColor(topColor);
    const QColor bottom = toQColor(bottomColor);
    // Stops early once the rectangle is used up: 3 x 3 with a width of 5 gets two rings, 3 x 3 and
    // 1 x 1, and then ends.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        // Top row and left column, leaving the top-right and bottom-left pixels to the other colour.
        p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), top);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), top);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottom);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottom);
        r.adjust(1, 1, -1, -1);
    }
}

void QenDrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width) {
    switch (cut) {
    case bvRaised:
        QenFrame3D(p, r, clBtnHighlight, clBtnShadow, width);
        break;
    case bvLowered:
        QenFrame3D(p, r, clBtnShadow, clBtnHighlight, width);
        break;
    case bvNone:
        break;
    }
}

void QenDrawDisabledText(QPainter& p, const QRect& r, int flags, const QString& text) {
    p.setPen(toQColor(clBtnHighlight));
    p.drawText(r.translated(1, 1), flags, text);
    p.setPen(toQColor(clBtnShadow));
    p.drawText(r, flags, text);
}
