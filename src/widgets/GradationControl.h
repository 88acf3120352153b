#pragma once
// A horizontal colour gradient from StartColor on the left to EndColor on the right, one column
// at a time (the memo dialog's caption bar).
#include "platform/Color.h"

#include <QWidget>

class TGradationControl : public QWidget {
    Q_OBJECT
public:
    explicit TGradationControl(QWidget* parent = nullptr);

    TColor StartColor() const { return FStartColor; }
    TColor EndColor() const { return FEndColor; }
    // System colours are resolved to their RGB value now: a later change of the desktop's
    // colours does not change the bar.
    void SetStartColor(TColor c);
    void SetEndColor(TColor c);

    // The colour of column x in a bar `width` pixels wide; channels interpolated with the
    // division truncated toward zero, so both ends are exact.
    static TColor ColumnColor(TColor start, TColor end, int x, int width);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TColor FStartColor = 0x000000;
    TColor FEndColor = 0xFFFFFF;
};
