#pragma once
// The few message boxes and beeps the own widgets give the user. They go through here so that
// tests can watch them without a modal loop blocking the test.
#include <QString>

#include <functional>

class QWidget;

// A modal box titled "エラー" with only an OK button (user errors, failed validations).
void showErrorBox(QWidget* parent, const QString& text);
// A modal box titled with the application's name, OK only: a plain notice with nothing to decide.
void showMessage(const QString& text);
// A modal box with the given title, OK only: the outcome of a command the person asked for.
void showNotice(QWidget* parent, const QString& title, const QString& text);
// The desktop's error beep.
void errorBeep();

// Replace the boxes and the beep while a test runs; pass empty functions to restore them.
using MessageHook = std::function<void(const QString& title, const QString& text)>;
void setMessageHookForTesting(MessageHook hook);
void setBeepHookForTesting(std::function<void()> hook);
