// The yardstick of bench/memo_dialog.sh: a window that opens, on a double-click,
// a modal dialog with two multi-line edits and four buttons, the way the calendar opens its memo
// dialog (a window of its own, centred on the screen).
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

class Window : public QWidget {
protected:
    void mouseDoubleClickEvent(QMouseEvent*) override {
        QDialog d(nullptr);
        d.setWindowTitle(QStringLiteral("yardstick dialog"));
        d.setWindowModality(Qt::ApplicationModal);
        d.setFixedSize(420, 246);
        auto* a = new QPlainTextEdit(&d);
        a->setGeometry(0, 0, 351, 89);
        auto* b = new QPlainTextEdit(&d);
        b->setGeometry(0, 134, 351, 89);
        const QRect places[] = {{290, 90, 61, 20}, {290, 224, 61, 20}, {356, 4, 61, 25}, {356, 32, 61, 25}};
        for (const QRect& r : places) {
            (new QPushButton(QStringLiteral("OK"), &d))->setGeometry(r);
        }
        const QRect s = screen()->geometry();
        d.move(s.x() + (s.width() - d.width()) / 2, s.y() + (s.height() - d.height()) / 2);
        d.exec();
    }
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
