/*
 * Shows modal message boxes and beeps, each through a hook that takes over when one is set. The
 * three box functions differ in title, icon and parent and meet in showBox, the one place that
 * asks the message hook.
 */
#include "widgets/UserMessage.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Returned by reference, so the setter below assigns the same object that showBox reads.
MessageHook& messageHook() {
    static MessageHook hook;
    return hook;
}

std::function<void()>& beepHook() {
    static std::function<void()> hook;
    return hook;
}

void showBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon) {
    if (messageHook()) {
        messageHook()(title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Blocks in its own event loop until the user closes the box.
    box.exec();
}

} // namespace

void showErrorBox(QWidget* parent, const QString& text) {
    showBox(parent, QStringLiteral("エラー"), text, QMessageBox::Critical);
}

void showMessage(const QString& text) {
    QString title = QGuiApplication::applicationDisplayName();
    if (title.isEmpty()) {
        title = QCoreApplication::applicationName();
    }
    showBox(QApplication::activeWindow(), title, text, QMessageBox::NoIcon);
}

void showNotice(QWidget* parent, const QString& title, const QString& text) {
    showBox(parent, title, text, QMessageBox::Information);
}

void errorBeep() {
    if (beepHook()) {
        beepHook()();
        return;
    }
    QApplication::beep();
}

void setMessageHookForTesting(MessageHook hook) {
    messageHook() = std::move(hook);
}

void setBeepHookForTesting(std::function<void()> hook) {
    beepHook() = std::move(hook);
}
