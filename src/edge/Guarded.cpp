/*
 * Reports failures through Qt's warning output, logging a failed command before its error box
 * opens over the parent.
 */
#include "edge/Guarded.h"

#include "widgets/UserMessage.h"

#include <QDebug>

void LogError(const QString& context, const QString& message) {
    qWarning().noquote() << "Orvane:" << context << message;
}

void ReportCommandError(QWidget* parent, const QString& message) {
    LogError(QStringLiteral("command failed:"), message);
    showErrorBox(parent, message);
}
