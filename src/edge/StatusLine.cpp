#include "edge/StatusLine.h"

#include "platform/CommaText.h"
#include "platform/FormatDateTime.h"

#include <QStringList>

QString UnquoteForDisplay(const QString& commaText) {
    static const QString placeholder = QStringLiteral("$;&");
    QString s = commaText;
    s.replace(QStringLiteral("\"\""), placeholder);
    s.remove(QLatin1Char('"'));
    s.replace(placeholder, QStringLiteral("\""));
    return s;
}

QString StatusLineText(const QString& dayStatus, const QString& blankStatus, TDateTime now, bool runsAsAdmin) {
    const QString shown = UnquoteForDisplay(dayStatus);
    if (!shown.isEmpty()) {
        return shown;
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
