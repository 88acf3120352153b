/*
 * Paints a horizontal gradient as filled columns one pixel wide, each coloured by ColumnColor from
 * the two stored RGB ends.
 */
#include "widgets/GradationControl.h"

#include <QPainter>

TGradationControl::TGradationControl(QWidget* parent) : QWidget(parent) {
    resize(100, 100);
}

void TGradationControl::SetStartColor(TColor c) {
    FStartColor = ColorToRGB(c);
    update();
}

void TGradationControl::SetEndColor(TColor c) {
    FEndColor = ColorToRGB(c);
    update();
}

TColor TGradationControl::ColumnColor(TColor start, TColor end, int x, int width) {
    // A single column shows the start colour; this also keeps span from being zero in the
    // division.
    if (width <= 1) {
        return start;
    }
    // The last column is x = width - 1, hence this divisor. At width 100, column 50 from 0 to 255
    // gives 12750 / 99 = 128.
    const int span = width - 1;
    // C++ integer division truncates toward zero, which is the rounding the bar is defined with.
    auto channel = [&](int s, int e) { return s + x * (e - s) / span; };
    return rgbColor(channel(redOf(start), redOf(end)), channel(greenOf(start), greenOf(end)),
                    channel(blueOf(start), blueOf(end)));
}

void TGradationControl::paintEvent(QPaintEvent*) {
    const int w = width();
    if (w <= 0) {
        return;
    }
    QPainter p(this);
    for (int x = 0; x < w; ++x) {
        p.fillRect(x, 0, 1, height(), toQColor(ColumnColor(FStartColor, FEndColor, x, w)));
    }
}
