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

QString StatusLineText(const QString& dayStatus, const QString& blankStatus, TDateTime now, bool runsAsAdmin,
                       const std::function<bool(const QString&)>& fits) {
    const QString shown = UnquoteForDisplay(dayStatus);
    if (!shown.isEmpty()) {
        return shown;
    }
    if (!blankStatus.isEmpty()) {
        return blankStatus;
    }
    static const char* const formats[] = {"yyyy/mm/dd hh:nn:ss", "mm/dd hh:nn:ss", "hh:nn:ss", "hh:nn"};
    QString text;
    for (const char* format : formats) {
        if (!FormatDateTime(QString::fromLatin1(format), now, text)) {
            return QString();
        }
        if (!runsAsAdmin) {
            return text;
        }
        text += QString::fromUtf16(kAdminMark);
        if (!fits || fits(text)) {
            return text;
        }
    }
    return text; // the shortest clock, even where the line is narrower still
}
