#pragma once
// The edge window seen from outside: where it stands when it is out or hidden at an edge of a
// monitor, and a readable form of a rectangle for failure messages.
#include "platform/Edge.h"

#include <QRect>
#include <QString>

#include <string>

namespace E2eEdge {

// What stays on the monitor of a hidden window.
inline constexpr int kSliver = 2;
// The laid-out window is 4 px larger across the edge than the docking formula: at the right and
// bottom edges that outer (disabled) size grip lies beyond the monitor while the calendar is out.
inline constexpr int kOuterGrip = 4;

inline std::string describe(const QRect& g) {
    return QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toStdString();
}

// A laid-out window, not a stray rectangle of a half-built one.
inline bool laidOut(const QRect& g) {
    return g.width() > 100 && g.height() > 100;
}

// Fully out at its edge of monitor mon.
inline bool isOut(TSCBarEdge edge, const QRect& g, const QRect& mon) {
    if (!laidOut(g)) {
        return false;
    }
    switch (edge) {
    case abeLeft:
        return g.x() == mon.x();
    case abeTop:
        return g.y() == mon.y();
    case abeRight:
        return g.x() + g.width() - kOuterGrip == mon.x() + mon.width();
    case abeBottom:
        return g.y() + g.height() - kOuterGrip == mon.y() + mon.height();
    default:
        return false;
    }
}

// Hidden behind its edge of mon with sliver pixels left on the monitor.
inline bool isHidden(TSCBarEdge edge, const QRect& g, const QRect& mon, int sliver = kSliver) {
    if (!laidOut(g)) {
        return false;
    }
    switch (edge) {
    case abeLeft:
        return g.x() + g.width() == mon.x() + sliver;
    case abeTop:
        return g.y() + g.height() == mon.y() + sliver;
    case abeRight:
        return g.x() == mon.x() + mon.width() - sliver;
    case abeBottom:
        return g.y() == mon.y() + mon.height() - sliver;
    default:
        return false;
    }
}

} // namespace E2eEdge
