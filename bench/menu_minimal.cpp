// The yardstick of bench/menu_open.sh: a window that opens, on a right click, a plain QMenu with
// as many items as the calendar's context menu (its submenus as submenus), the way the calendar
// opens its menu.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWidget>

class Window : public QWidget {
public:
    Window() : menu(this) {
        // 14 items, 3 separators and 4 submenus, as in the calendar's menu.
        menu.addAction(QStringLiteral("自動的に隠す"))->setCheckable(true);
        menu.addSeparator();
        menu.addAction(QStringLiteral("カレンダー設定"))->setEnabled(false);
        menu.addSeparator();
        menu.addMenu(QStringLiteral("モニター番号"))->addAction(QStringLiteral("1"));
        QMenu* edges = menu.addMenu(QStringLiteral("表示位置"));
        for (const char* e : {"左", "右", "上", "下"}) {
            edges->addAction(QString::fromUtf8(e))->setCheckable(true);
        }
        menu.addMenu(QStringLiteral("反応速度 500ms"))->addAction(QStringLiteral("設定変更："));
        menu.addMenu(QStringLiteral("開閉速度 120ms"))->addAction(QStringLiteral("設定変更："));
        for (const char* c : {"Screenの端まで使用", "座標(0,0)対策"}) {
            menu.addAction(QString::fromUtf8(c))->setCheckable(true);
        }
        QMenu* tag = menu.addMenu(QStringLiteral("タグ"));
        for (const char* c : {"タグ表示", "タグのみに反応", "タグに日付時刻を表示"}) {
            tag->addAction(QString::fromUtf8(c))->setCheckable(true);
        }
        for (const char* c : {"起動時ポップアップ表示", "起動時ポップアップは×で閉じる"}) {
            menu.addAction(QString::fromUtf8(c))->setCheckable(true);
        }
        menu.addSeparator();
        for (const char* c : {"スタートアップに登録", "yardstick Ver 2.30.46", "隠す", "終了(&X)"}) {
            menu.addAction(QString::fromUtf8(c));
        }
    }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override { menu.popup(e->globalPos()); }

private:
    QMenu menu;
};

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    Window w;
    w.setWindowTitle(QStringLiteral("yardstick"));
    w.setGeometry(400, 0, 170, 900);
    w.show();
    return app.exec();
}
