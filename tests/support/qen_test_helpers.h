/*
 * Builds mouse, enter and leave events and hands them to QApplication::sendEvent, which delivers
 * them before it returns, so a test can check the widget on its next line. Press, release, move
 * and double click go through sendMouse, which works out the global position and the button state.
 * For images, a widget is grabbed as 32-bit RGB and its pixels are counted or bounded, with alpha
 * forced to opaque so that colours compare by RGB alone.
 */
#pragma once
// Helpers for widget tests of the owner-drawn controls and the month frame: synthetic mouse
// input delivered through the application (so Qt's own routing applies) and pixel queries on
// grabbed images.
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <optional>

namespace qentest {

inline void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons buttons = Qt::NoButton) {
    const QPointF local(pos);
    const QPointF global(w->mapToGlobal(pos));
    // Qt counts the button in buttons() while it goes down but no longer on its release, so only
    // the two press types add it.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        buttons |= button;
    }
    QMouseEvent ev(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

inline void press(QWidget* w, QPoint pos) {
    sendMouse(w, QEvent::MouseButtonPress, pos);
}
inline void release(QWidget* w, QPoint pos) {
    sendMouse(w, QEvent::MouseButtonRelease, pos);
}
inline void move(QWidget* w, QPoint pos, Qt::MouseButtons held = Qt::NoButton) {
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, held);
}
inline void doubleClick(QWidget* w, QPoint pos) {
    press(w, pos);
    release(w, pos);
    // The second press of a double click arrives as this type in place of a plain press.
    sendMouse(w, QEvent::MouseButtonDblClick, pos);
    release(w, pos);
}

inline void enter(QWidget* w, QPoint pos = QPoint(1, 1)) {
    const QPointF local(pos);
    const QPointF global(w->mapToGlobal(pos));
    QEnterEvent ev(local, local, global);
    QApplication::sendEvent(w, &ev);
}
inline void leave(QWidget* w) {
    QEvent ev(QEvent::Leave);
    QApplication::sendEvent(w, &ev);
}

inline QImage grab(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QRgb rgbOf(const QColor& c) {
    return c.rgb() | 0xFF000000u;
}

// Pixels of `img` inside `area` matching `pred`.
inline int countPixels(const QImage& img, QRect area, const std::function<bool(QRgb)>& pred) {
    int n = 0;
    // Clipping keeps img.pixel() inside the image; an area wholly outside it becomes empty and the
    // loops do not run.
    area = area.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (pred(img.pixel(x, y) | 0xFF000000u)) {
                ++n;
            }
        }
    }
    return n;
}

// Bounding box of the pixels in `area` that differ from `background`.
inline std::optional<QRect> inkBox(const QImage& img, QRect area, QRgb background) {
    // Uniting a null rectangle with another gives the other, so the first differing pixel starts
    // the box and a box still null means none was found.
    QRect box;
    area = area.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((img.pixel(x, y) | 0xFF000000u) != (background | 0xFF000000u)) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    if (box.isNull()) {
        return std::nullopt;
    }
    return box;
}

} // namespace qentest
