#pragma once
// Commands and handlers that can fail (a settings file that refuses a write, a memo that cannot
// be stored) run through guarded: an error they raise is shown to the person in the program's
// error box ("エラー", OK only) and logged, and the program goes on with what the command had
// done until then.
#include <QString>

#include <exception>
#include <utility>

class QWidget;

// Logs the failure and shows it over parent.
void ReportCommandError(QWidget* parent, const QString& message);
// Logs a failure that nobody asked for at this moment (start-up, a display change, closing),
// where a box would stand in the way.
void LogError(const QString& context, const QString& message);

// Runs command; returns whether it completed.
template <class Command> bool guarded(QWidget* parent, Command&& command) {
    try {
        std::forward<Command>(command)();
        return true;
    } catch (const std::exception& e) {
        // The person is told; the program stays usable for the next command.
        ReportCommandError(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        // The same for an error that carries no message.
        ReportCommandError(parent, QStringLiteral("不明なエラーが発生しました"));
    }
    return false;
}
