#include "edge/StatusLine.h"

#include "platform/CommaText.h"
#include "platform/FormatDateTime.h"

#include <QStringList>

QString StatusLineText(const QString& dayStatus, const QString& blankStatus, TDateTime now, bool runsAsAdmin) {
    if (!dayStatus.isEmpty()) {
        return CommaTextDecode(dayStatus).join(QLatin1Char(' '));
    }
    if (!blankStatus.isEmpty()) {
        return blankStatus;
    }
    QString text;
    if (!FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), now, text)) {
        return QString();
    }
    if (runsAsAdmin) {
        text += QString::fromUtf16(kAdminMark);
    }
    return text;
}
