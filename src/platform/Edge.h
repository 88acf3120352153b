#pragma once
// The edge of the screen the main window belongs to. Stored in settings by name.
#include <QString>

enum TSCBarEdge { abeLeft = 0, abeTop = 1, abeRight = 2, abeBottom = 3, abeUnknown = 4, abeFloat = 5 };

// "abeLeft" ... "abeFloat".
QString edgeName(TSCBarEdge e);
// The edge named by text (case-insensitive); fallback for anything else.
TSCBarEdge edgeFromName(const QString& name, TSCBarEdge fallback);

inline constexpr bool IsVerticalEdge(TSCBarEdge e) {
    return e == abeLeft || e == abeRight;
}
