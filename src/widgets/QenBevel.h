#pragma once
// Drawing shared by the owner-drawn button and label: the classic 3-D frame drawn inside a
// rectangle, which then shrinks by the frame's width, and the engraved caption of a disabled
// control.
#include "platform/Color.h"

#include <QRect>

class QPainter;
class QString;

enum TBevelCut { bvNone, bvLowered, bvRaised };

// Draws `width` rings inside r: top and left in topColor, right and bottom in bottomColor (the
// top-right and bottom-left corner pixels take bottomColor), and shrinks r by width on every side.
void QenFrame3D(QPainter& p, QRect& r, TColor topColor, TColor bottomColor, int width);

// One bevel of the given cut (nothing for bvNone): raised is light at the top and left, lowered
// the reverse.
void QenDrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width);

// The caption of a disabled control, engraved: the text in the highlight colour one pixel right
// and down, and over it in the shadow colour at r. flags as for QPainter::drawText.
void QenDrawDisabledText(QPainter& p, const QRect& r, int flags, const QString& text);
