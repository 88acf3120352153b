/*
 * Builds the window's popup menu out of Qt actions, stores them in the window's own members and
 * routes each click back to a method of the window. Create has to run first, because the functions
 * that add speed fields, adjust the monitor list or close the menu go through pointers it sets.
 * The marks given while building are starting values, and a click leaves a check item's mark for
 * the window's command to change. Typed speeds and the login registration are handled apart from
 * the window: those functions return a small result struct with the value or the text to show.
 */
#include "edge/EdgeMenu.h"

#include "edge/Orvane_FRM.h"
#include "storage/LayeredSettings.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWidgetAction>

namespace EdgeMenu {

namespace {

// The menu owns the returned action, so the window's members are plain pointers that stay valid as
// long as the menu does.
QAction* item(QMenu* menu, const char* name, const QString& caption, bool checkable, bool checked) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    a->setChecked(checked);
    return a;
}

// The menu and the action that opens it get the same object name, since callers keep sometimes the
// one and sometimes the other.
QMenu* submenu(QMenu* menu, const char* name, const QString& caption) {
    QMenu* m = menu->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
}

// A click runs command. A check item's command toggles the mark itself, so the mark Qt has
// already flipped is put back first.
template <class Command> void onClick(TFRM_ORVANE& w, QAction* a, Command command) {
    QObject::connect(a, &QAction::triggered, &w, [a, command] {
        if (a->isCheckable()) {
            // setChecked emits toggled but not triggered, so putting the mark back does not run
            // this handler again.
            a->setChecked(!a->isChecked());
        }
        command();
    });
}

// The edit item of a speed submenu: the caption "設定変更：" and a right-aligned field; Enter
// confirms the text.
QLineEdit* speedEdit(TFRM_ORVANE& w, QMenu* menu, const char* name) {
    auto* box = new QWidget(menu);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 2);
    auto* caption = new QLabel(QStringLiteral("設定変更："), box);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setMinimumWidth(64);
    row->addWidget(caption);
    row->addWidget(edit, 1);
    auto* action = new QWidgetAction(menu);
    action->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Item"));
    // The action takes ownership of the box, and with it the caption and the field.
    action->setDefaultWidget(box);
    menu->addAction(action);
    // The field takes the keys as soon as its submenu opens (by the pointer or the arrow keys),
    // with its text selected so that typing replaces it.
    box->setFocusProxy(edit);
    QObject::connect(menu, &QMenu::aboutToShow, edit, [menu, action, edit] {
        // aboutToShow fires before the submenu is visible, when focus would not hold. The zero
        // timer defers the work until control is back in the event loop; with edit as its context,
        // it is dropped if the field is destroyed first.
        QTimer::singleShot(0, edit, [menu, action, edit] {
            menu->setActiveAction(action);
            edit->setFocus(Qt::PopupFocusReason);
            edit->selectAll();
        });
    });
    QObject::connect(edit, &QLineEdit::returnPressed, &w, [&w, edit] {
        CloseMenu(w);
        // Compared when Enter is pressed, not when the field is built: the member is still null
        // while this function runs and is set by CompleteSpeedItems from its return value.
        if (edit == w.EDT_ResponseTime) {
            w.EDT_ResponseTimeAcceptText(edit, edit->text());
        } else {
            w.EDT_SLIDETIMEAcceptText(edit, edit->text());
        }
    });
    return edit;
}

} // namespace

void Create(TFRM_ORVANE& w) {
    // The window is the parent and deletes the menu along with itself.
    w.TBXPopupMenu = new QMenu(&w);
    QMenu* const m = w.TBXPopupMenu;
    m->setObjectName(QStringLiteral("TBXPopupMenu"));
    QObject::connect(m, &QMenu::aboutToShow, &w, [&w] { w.TBXPopupMenuPopup(); });

    w.MNU_SLIDE = item(m, "MNU_SLIDE", QStringLiteral("自動的に隠す"), true, true);
    onClick(w, w.MNU_SLIDE, [&w] { w.MNU_SLIDEClick(); });
    m->addSeparator();
    w.MNU_SETTING = item(m, "MNU_SETTING", QStringLiteral("カレンダー設定"), false, false);
    // Queued: the dialog's modal loop must not run inside the menu's own.
    QObject::connect(w.MNU_SETTING, &QAction::triggered, &w, &TFRM_ORVANE::MNU_SETTINGClick, Qt::QueuedConnection);
    m->addSeparator();

    w.MNU_MONITOR = submenu(m, "MNU_MONITOR", QStringLiteral("モニター番号"));
    w.MNU_POSCHANGE = submenu(m, "MNU_POSCHANGE", QStringLiteral("表示位置"));
    w.MNU_POS_LEFT = item(w.MNU_POSCHANGE, "MNU_POS_LEFT", QStringLiteral("左"), true, true);
    w.MNU_POS_RIGHT = item(w.MNU_POSCHANGE, "MNU_POS_RIGHT", QStringLiteral("右"), true, false);
    w.MNU_POS_TOP = item(w.MNU_POSCHANGE, "MNU_POS_TOP", QStringLiteral("上"), true, false);
    w.MNU_POS_BOTTOM = item(w.MNU_POSCHANGE, "MNU_POS_BOTTOM", QStringLiteral("下"), true, false);
    // One handler serves all four edges and tells them apart by the action passed in. There is no
    // exclusive action group, so unchecking the previous edge is not done by Qt.
    for (QAction* a : {w.MNU_POS_LEFT, w.MNU_POS_RIGHT, w.MNU_POS_TOP, w.MNU_POS_BOTTOM}) {
        onClick(w, a, [&w, a] { w.MNU_POS_LEFTClick(a); });
    }

    // The submenus' edit items are added by CompleteSpeedItems.
    w.MNU_ResponseTime = submenu(m, "MNU_ResponseTime", QStringLiteral("反応速度 999ms"))->menuAction();
    // Like the response time above, kept as the submenu's action rather than the menu;
    // CompleteSpeedItems gets back to the menu through menu().
    w.MNU_SLIDETIME = submenu(m, "MNU_SLIDETIME", QStringLiteral("開閉速度 999ms"))->menuAction();

    w.MNU_FIXSIZE = item(m, "MNU_FIXSIZE", QStringLiteral("Screenの端まで使用"), true, true);
    onClick(w, w.MNU_FIXSIZE, [&w] { w.MNU_FIXSIZEClick(); });
    w.MNU_STARTPOS = item(m, "MNU_STARTPOS", QStringLiteral("座標(0,0)対策"), true, false);
    onClick(w, w.MNU_STARTPOS, [&w] { w.MNU_STARTPOSClick(); });

    QMenu* tag = submenu(m, "N4", QStringLiteral("タグ"));
    w.MNU_TAG = item(tag, "MNU_TAG", QStringLiteral("タグ表示"), true, true);
    onClick(w, w.MNU_TAG, [&w] { w.MNU_TAGClick(); });
    w.MNU_ONLYENTERTAG = item(tag, "MNU_ONLYENTERTAG", QStringLiteral("タグのみに反応"), true, false);
    onClick(w, w.MNU_ONLYENTERTAG, [&w] { w.MNU_ONLYENTERTAGClick(); });
    w.MNU_TAG_DATETIME = item(tag, "MNU_TAG_DATETIME", QStringLiteral("タグに日付時刻を表示"), true, true);
    onClick(w, w.MNU_TAG_DATETIME, [&w] { w.MNU_TAG_DATETIMEClick(); });

    w.MNU_STARTUPPOPUP = item(m, "MNU_STARTUPPOPUP", QStringLiteral("起動時ポップアップ表示"), true, true);
    onClick(w, w.MNU_STARTUPPOPUP, [&w] { w.MNU_STARTUPPOPUPClick(); });
    w.MNU_POPUPAUTOCLOSE = item(m, "MNU_POPUPAUTOCLOSE", QStringLiteral("起動時ポップアップは×で閉じる"), true, false);
    onClick(w, w.MNU_POPUPAUTOCLOSE, [&w] { w.MNU_POPUPAUTOCLOSEClick(); });
    m->addSeparator();

    w.MNU_STARTUP = item(m, "MNU_STARTUP", QString::fromUtf8(kStartupCaption), false, false);
    onClick(w, w.MNU_STARTUP, [&w] { w.MNU_STARTUPClick(); });
    w.MNU_VER = item(m, "MNU_VER", QStringLiteral("Ver"), false, false);
    onClick(w, w.MNU_VER, [&w] { w.MNU_VERClick(); });
    w.MNU_CLOSE = item(m, "MNU_CLOSE", QStringLiteral("隠す"), false, false);
    w.MNU_CLOSE->setShortcut(QKeySequence(Qt::Key_Escape));
    w.MNU_CLOSE->setShortcutContext(Qt::WindowShortcut);
    w.addAction(w.MNU_CLOSE); // Esc works without opening the menu
    onClick(w, w.MNU_CLOSE, [&w] { w.MNU_CLOSEClick(); });
    w.MNU_EXIT = item(m, "MNU_EXIT", QStringLiteral("終了(&X)"), false, false);
    onClick(w, w.MNU_EXIT, [&w] { w.MNU_EXITClick(); });
}

void CompleteSpeedItems(TFRM_ORVANE& w) {
    // The first field stands for both, as they are created together, so repeated calls add
    // nothing.
    if (w.EDT_ResponseTime) {
        return;
    }
    w.EDT_ResponseTime = speedEdit(w, w.MNU_ResponseTime->menu(), "EDT_ResponseTime");
    w.EDT_SLIDETIME = speedEdit(w, w.MNU_SLIDETIME->menu(), "EDT_SLIDETIME");
}

void SetMonitorCount(TFRM_ORVANE& w, int count) {
    // A local copy of the list, so it is kept in step by hand below. Going from 3 monitors to 2
    // drops item "3"; going from 1 to 3 starts at i = 1 and adds "2" and "3". Existing items keep
    // their number and mark.
    QList<QAction*> items = w.MNU_MONITOR->actions();
    while (items.size() > count) {
        QAction* a = items.takeLast();
        w.MNU_MONITOR->removeAction(a);
        // removeAction only takes the action out of the menu, which would still own it; deleting
        // it also drops its click connection.
        delete a;
    }
    for (int i = items.size(); i < count; ++i) {
        QAction* a = w.MNU_MONITOR->addAction(QString::number(i + 1));
        a->setObjectName(QStringLiteral("MNU_MONITOR%1").arg(i + 1));
        a->setCheckable(true);
        a->setData(i + 1);
        // Connected directly rather than through onClick, so the mark Qt flipped stays until
        // CheckMonitorItems sets it anew.
        QObject::connect(a, &QAction::triggered, &w, [&w, a] { w.MNU_MONITOR_ITEMClick(a); });
        items << a;
    }
}

void CheckMonitorItems(TFRM_ORVANE& w) {
    const QList<QAction*> items = w.MNU_MONITOR->actions();
    for (QAction* a : items) {
        // With monitor 2 of 3 selected, item 2 is checked and disabled while 1 and 3 can be
        // chosen. With a single item the size test disables it whatever the selected number is.
        const bool current = a->data().toInt() == w.MNU_MONITOR_Tag;
        a->setChecked(current);
        a->setEnabled(!current && items.size() > 1);
    }
}

void CloseMenu(TFRM_ORVANE& w) {
    // Submenus are popups of their own, above the menu: close from the top down to ours.
    while (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        // Noted before closing, so that the loop ends at our menu and leaves popups beneath it
        // open.
        const bool ours = popup == w.TBXPopupMenu;
        popup->close();
        if (ours) {
            break;
        }
    }
    // Covers the case where the loop stopped early because the top popup was not a menu; on a
    // hidden menu it does nothing.
    w.TBXPopupMenu->hide();
}

// Exactly one of value and error is filled: "250" gives 250, "$1F4" gives 500, "-5" gives the
// below-zero text and "abc" the not-an-integer text. Zero is accepted.
SpeedInput ParseSpeedInput(const QString& text) {
    SpeedInput r;
    const std::optional<int> v = LayeredSettings::StrToIntStrict(text);
    if (!v) {
        r.error = QString::fromUtf8(kNotAnInteger);
    } else if (*v < 0) {
        r.error = QString::fromUtf8(kBelowZero);
    } else {
        r.value = v;
    }
    return r;
}

Notice RegisterAtLogin(bool administrator, const QString& userName, const std::function<AutostartResult()>& write) {
    Notice n;
    if (administrator) {
        n.error = true;
        n.title = QStringLiteral("エラー");
        n.text = QStringLiteral("管理者として実行されているため、ログインユーザのスタートアップへの登録ができません") +
                 userName;
        return n;
    }
    const AutostartResult r = write();
    if (!r.ok) {
        n.error = true;
        n.title = QStringLiteral("エラー");
        // Both values go into one arg call, so a "%2" inside the file name is not taken for a
        // placeholder.
        n.text = QStringLiteral("%1 に書き込めません\n%2").arg(r.file, r.error);
        return n;
    }
    n.title = QString::fromUtf8(kStartupCaption);
    n.text = QStringLiteral("登録しました");
    return n;
}

} // namespace EdgeMenu
