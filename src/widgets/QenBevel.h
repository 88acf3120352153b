#pragma once
// Bevels shared by the owner-drawn button and label: the classic 3-D frame drawn inside a
// rectangle, which then shrinks by the frame's width.
#include "platform/Color.h"

#include <QRect>

class QPainter;

enum TBevelCut { bvNone, bvLowered, bvRaised };

// Draws `width` rings inside r: top and left in topColor, right and bottom in bottomColor (the
// top-right and bottom-left corner pixels take bottomColor), and shrinks r by width on every side.
void QenFrame3D(QPainter& p, QRect& r, TColor topColor, TColor bottomColor, int width);

// One bevel of the given cut (nothing for bvNone): raised is light at the top and left, lowered
// the reverse.
void QenDrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width);
