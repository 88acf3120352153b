// The yardstick for the start-up timing: a Qt Widgets program that only shows an empty window
// titled "Orvane". bench/startup.sh builds it with the same compiler flags as the program.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("Orvane"));
    w.resize(170, 600);
    w.show();
    return app.exec();
}
