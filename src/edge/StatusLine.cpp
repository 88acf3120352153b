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
    struct Clock {
        const char* format;
        // Where this clock stands in the whole one (the first), every field having its width.
        qsizetype from, length;
    };
    static const Clock clocks[] = {
        {"yyyy/mm/dd hh:nn:ss", 0, 19}, {"mm/dd hh:nn:ss", 5, 14}, {"hh:nn:ss", 11, 8}, {"hh:nn", 11, 5}};
    QString whole;
    QString text;
    for (const Clock& clock : clocks) {
        if (clock.from > 0 && whole.size() == clocks[0].length) {
            // A shorter clock is the end of the whole one: it is not formatted again.
            text = whole.sliced(clock.from, clock.length);
        } else if (!FormatDateTime(QString::fromLatin1(clock.format), now, text)) {
            return QString();
        }
        if (!runsAsAdmin) {
            return text;
        }
        if (clock.from == 0) {
            whole = text;
        }
        text += QString::fromUtf16(kAdminMark);
        if (!fits || fits(text)) {
            return text;
        }
    }
    return text; // the shortest clock, even where the line is narrower still
}
