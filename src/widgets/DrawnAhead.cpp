/*
 * Handles pictures of window parts as raw 32-bit pixel rows. RenderWindowArea draws such a
 * picture, DifferingArea narrows two of them to the rectangle that changed, and PutInBackingStore
 * copies one into a window's backing store without a paint event. Rows are compared and copied as
 * plain memory, so depth and size are checked before any pixel is read.
 */
#include "widgets/DrawnAhead.h"

#include <QBackingStore>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace {
QImage* storeImage(QBackingStore* store) {
    QPaintDevice* device = store->paintDevice();
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

bool sameArea(const QImage& store, const QRect& area, const QImage& picture) {
    for (int y = 0; y < area.height(); ++y) {
        if (std::memcmp(store.constScanLine(area.y() + y) + size_t(area.x()) * 4, picture.constScanLine(y),
                        size_t(area.width()) * 4) != 0) {
            return false;
        }
    }
    return true;
}
} // namespace

bool PutInBackingStore(QWidget* top, const QRect& area, const QImage& picture, const QImage& expected) {
    QWindow* handle = top ? top->windowHandle() : nullptr;
    QBackingStore* store = top ? top->backingStore() : nullptr;
    if (!handle || !store || !handle->isExposed() || store->size() != top->size() || area.isEmpty()) {
        return false;
    }
    // A pixel ratio of 1 makes window coordinates equal pixel coordinates; with 32-bit depth,
    // column x then starts at byte x * 4.
    const auto fitsIn = [&](const QImage& image, const QImage& p) {
        return image.devicePixelRatio() == 1 && image.depth() == 32 && image.rect().contains(area) &&
               p.size() == area.size() && p.depth() == 32;
    };
    store->beginPaint(area);
    QImage* image = storeImage(store);
    // The order matters: the null check and the bounds test must pass before sameArea reads the
    // store's rows.
    bool ok = image && fitsIn(*image, picture) &&
              (expected.isNull() || (fitsIn(*image, expected) && sameArea(*image, area, expected)));
    if (ok) {
        for (int y = 0; y < area.height(); ++y) {
            std::memcpy(image->scanLine(area.y() + y) + size_t(area.x()) * 4, picture.constScanLine(y),
                        size_t(area.width()) * 4);
        }
    }
    // Reached after a refusal too, since beginPaint has to be paired. Nothing is flushed here, so
    // the screen itself doesn't change yet.
    store->endPaint();
    return ok;
}

QImage RenderWindowArea(QWidget* top, const QRect& area) {
    QImage picture(area.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    top->render(&picture, QPoint(), QRegion(area), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

QRect DifferingArea(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format() || a.depth() != 32) {
        return a.rect().united(b.rect());
    }
    // The bounds start inside out; bottom still being -1 at the end means no row differed.
    int top = a.height(), bottom = -1, left = a.width(), right = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const quint32*>(b.constScanLine(y));
        if (std::memcmp(la, lb, size_t(a.width()) * 4) == 0) {
            continue;
        }
        top = std::min(top, y);
        bottom = y;
        int x = 0;
        // Needs no bound check: memcmp has just shown that this row holds a differing pixel.
        while (la[x] == lb[x]) {
            ++x;
        }
        left = std::min(left, x);
        int r = a.width() - 1;
        while (la[r] == lb[r]) {
            --r;
        }
        right = std::max(right, r);
    }
    // Both corners are inclusive: left 3 and right 5 give a width of 3.
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
