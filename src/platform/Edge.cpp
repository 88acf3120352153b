/*
 * Converts screen edges to their names and back through one table, indexed by the enum's value.
 */
#include "Edge.h"

#include <array>

namespace {
// The order must match TSCBarEdge: abeRight is 2, so its name stands at index 2.
const std::array<const char*, 6> kNames = {"abeLeft", "abeTop", "abeRight", "abeBottom", "abeUnknown", "abeFloat"};
}

QString edgeName(TSCBarEdge e) {
    const int i = static_cast<int>(e);
    return (i >= 0 && i < int(kNames.size())) ? QString::fromLatin1(kNames[i]) : QString();
}

TSCBarEdge edgeFromName(const QString& name, TSCBarEdge fallback) {
    for (int i = 0; i < int(kNames.size()); ++i) {
        if (name.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0) {
            return static_cast<TSCBarEdge>(i);
        }
    }
    return fallback;
}
