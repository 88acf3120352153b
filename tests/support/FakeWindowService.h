/*
 * Answers window queries from lists the test fills in and records what the code under test asks
 * for, with no display involved. The controls table serves both childWindows and controlText,
 * while elements together with elementType serves uiElements. Activation feeds back into later
 * answers through active; focus requests, class changes and pictures are only stored for the test
 * to inspect.
 */
#pragma once
// A scripted desktop for tests of code that looks at other programs' windows.
#include "platform/os/WindowService.h"

#include <QHash>
#include <QMap>

class FakeWindowService : public WindowService {
public:
    struct Control {
        WindowId id = 0;
        QString className;
        std::optional<QString> text; // nullopt: does not answer
    };

    // Top-level windows, top of the stacking order first.
    QList<TopLevelWindowInfo> windows;
    // Keyed by parent window; a parent without an entry has no children.
    QHash<WindowId, QList<Control>> controls;
    QHash<WindowId, QList<UiElementInfo>> elements; // localized type ignored: all given elements
    QString elementType;                            // the type uiElements answers for
    QList<WindowId> focusedElements;
    WindowId active = 0;
    QList<WindowId> activated;
    QMap<WindowId, QString> classesSet;
    bool windowManager = true;
    // Counts topLevelWindows calls, so a test can tell how often the desktop was scanned.
    int enumerations = 0;

    void addWindow(WindowId id, const QString& cls, const QString& title, bool visible = true) {
        windows.push_back({id, cls, title, visible});
    }

    QList<TopLevelWindowInfo> topLevelWindows() override {
        ++enumerations;
        return windows;
    }
    QList<ChildWindowInfo> childWindows(WindowId w) override {
        QList<ChildWindowInfo> out;
        for (const Control& c : controls.value(w)) {
            out.push_back({c.id, c.className});
        }
        return out;
    }
    // The caller gives only the control's own id, so every parent's list is searched. An id used
    // under two parents would give either text, as QHash has no fixed order. An empty string is an
    // answer; nullopt means an unknown control or one scripted to stay silent.
    std::optional<QString> controlText(WindowId w, int) override {
        for (const auto& list : controls) {
            for (const Control& c : list) {
                if (c.id == w) {
                    return c.text;
                }
            }
        }
        return std::nullopt;
    }
    QList<UiElementInfo> uiElements(WindowId w, const QString& type) override {
        // Another type gets an empty list even when w has elements.
        return type == elementType ? elements.value(w) : QList<UiElementInfo>{};
    }
    bool focusUiElement(WindowId e) override {
        focusedElements.push_back(e);
        return true;
    }
    WindowId activeWindow() override { return active; }
    // Succeeds for any id, including one that is not in windows.
    bool activateWindow(WindowId w) override {
        activated.push_back(w);
        active = w;
        return true;
    }
    void setWindowClass(WindowId w, const QString&, const QString& cls) override { classesSet[w] = cls; }
    void setDockType(WindowId) override {}
    void setSkipTaskbar(WindowId) override {}
    void raiseWindow(WindowId) override {}
    void stackBelow(WindowId, WindowId) override {}
    bool hasWindowManager() override { return windowManager; }
    bool setIdlePriority() override { return true; }
    // The pictures put straight on windows: on which, where and what.
    struct Put {
        WindowId window = 0;
        QPoint at;
        QImage image;
    };
    QList<Put> puts;
    bool putImage(WindowId w, QPoint at, const QImage& image) override {
        puts.push_back({w, at, image});
        return true;
    }
};
