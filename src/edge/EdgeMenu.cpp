#include "edge/EdgeMenu.h"

#include "edge/Orvane_FRM.h"

#include <QAction>
#include <QMenu>

namespace EdgeMenu {

namespace {

QAction* item(QMenu* menu, const char* name, const QString& caption, bool checkable, bool checked) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    a->setChecked(checked);
    return a;
}

} // namespace

void Create(TFRM_ORVANE& w) {
    w.TBXPopupMenu = new QMenu(&w);
    QMenu* const m = w.TBXPopupMenu;
    m->setObjectName(QStringLiteral("TBXPopupMenu"));
    w.MNU_SLIDE = item(m, "MNU_SLIDE", QStringLiteral("自動的に隠す"), true, true);
    m->addSeparator();
    w.MNU_SETTING = item(m, "MNU_SETTING", QStringLiteral("カレンダー設定"), false, false);
    // Queued: the dialog's modal loop must not run inside the menu's own.
    QObject::connect(w.MNU_SETTING, &QAction::triggered, &w, &TFRM_ORVANE::MNU_SETTINGClick, Qt::QueuedConnection);
    m->addSeparator();
    w.MNU_MONITOR = m->addMenu(QStringLiteral("モニター番号"));
    w.MNU_MONITOR->setObjectName(QStringLiteral("MNU_MONITOR"));
    w.MNU_POSCHANGE = m->addMenu(QStringLiteral("表示位置"));
    w.MNU_POSCHANGE->setObjectName(QStringLiteral("MNU_POSCHANGE"));
    w.MNU_POS_LEFT = item(w.MNU_POSCHANGE, "MNU_POS_LEFT", QStringLiteral("左"), true, true);
    w.MNU_POS_RIGHT = item(w.MNU_POSCHANGE, "MNU_POS_RIGHT", QStringLiteral("右"), true, false);
    w.MNU_POS_TOP = item(w.MNU_POSCHANGE, "MNU_POS_TOP", QStringLiteral("上"), true, false);
    w.MNU_POS_BOTTOM = item(w.MNU_POSCHANGE, "MNU_POS_BOTTOM", QStringLiteral("下"), true, false);
    w.MNU_ResponseTime = item(m, "MNU_ResponseTime", QStringLiteral("反応速度 999ms"), false, false);
    w.MNU_SLIDETIME = item(m, "MNU_SLIDETIME", QStringLiteral("開閉速度 999ms"), false, false);
    w.MNU_FIXSIZE = item(m, "MNU_FIXSIZE", QStringLiteral("Screenの端まで使用"), true, true);
    w.MNU_STARTPOS = item(m, "MNU_STARTPOS", QStringLiteral("座標(0,0)対策"), true, false);
    QMenu* tag = m->addMenu(QStringLiteral("タグ"));
    w.MNU_TAG = item(tag, "MNU_TAG", QStringLiteral("タグ表示"), true, true);
    w.MNU_ONLYENTERTAG = item(tag, "MNU_ONLYENTERTAG", QStringLiteral("タグのみに反応"), true, false);
    w.MNU_TAG_DATETIME = item(tag, "MNU_TAG_DATETIME", QStringLiteral("タグに日付時刻を表示"), true, true);
    QObject::connect(w.MNU_TAG_DATETIME, &QAction::triggered, &w, [&w] {
        // The action has flipped its check already; the command flips it itself.
        w.MNU_TAG_DATETIME->setChecked(!w.MNU_TAG_DATETIME->isChecked());
        w.MNU_TAG_DATETIMEClick();
    });
    w.MNU_STARTUPPOPUP = item(m, "MNU_STARTUPPOPUP", QStringLiteral("起動時ポップアップ表示"), true, true);
    w.MNU_POPUPAUTOCLOSE = item(m, "MNU_POPUPAUTOCLOSE", QStringLiteral("起動時ポップアップは×で閉じる"), true, false);
    m->addSeparator();
    w.MNU_VER = item(m, "MNU_VER", QStringLiteral("Ver"), false, false);
    w.MNU_CLOSE = item(m, "MNU_CLOSE", QStringLiteral("隠す"), false, false);
    w.MNU_CLOSE->setShortcut(QKeySequence(Qt::Key_Escape));
    w.MNU_CLOSE->setShortcutContext(Qt::WindowShortcut);
    w.addAction(w.MNU_CLOSE); // Esc works without opening the menu
    QObject::connect(w.MNU_CLOSE, &QAction::triggered, &w, [&w] { w.MNU_CLOSEClick(); });
    w.MNU_EXIT = item(m, "MNU_EXIT", QStringLiteral("終了(&X)"), false, false);
    QObject::connect(w.MNU_EXIT, &QAction::triggered, &w, [&w] { w.MNU_EXITClick(); });
}

void SetMonitorCount(TFRM_ORVANE& w, int count) {
    QList<QAction*> items = w.MNU_MONITOR->actions();
    while (items.size() > count) {
        QAction* a = items.takeLast();
        w.MNU_MONITOR->removeAction(a);
        delete a;
    }
    for (int i = items.size(); i < count; ++i) {
        QAction* a = w.MNU_MONITOR->addAction(QString::number(i + 1));
        a->setObjectName(QStringLiteral("MNU_MONITOR%1").arg(i + 1));
        a->setCheckable(true);
        a->setData(i + 1);
        QObject::connect(a, &QAction::triggered, &w, [&w, a] { w.MNU_MONITOR_ITEMClick(a); });
        items << a;
    }
}

void CheckMonitorItems(TFRM_ORVANE& w) {
    const QList<QAction*> items = w.MNU_MONITOR->actions();
    for (QAction* a : items) {
        const bool current = a->data().toInt() == w.MNU_MONITOR_Tag;
        a->setChecked(current);
        a->setEnabled(!current && items.size() > 1);
    }
}

} // namespace EdgeMenu
