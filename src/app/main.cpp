// Program entry. For now it shows the main window placeholder; the edge window replaces it.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qgetenv("XDG_SESSION_TYPE") == "wayland" && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Positioning, global pointer and key grabs need X11; run through XWayland.
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QLabel window(QStringLiteral("Orvane"));
    window.setObjectName(QStringLiteral("FRM_ORVANE"));
    window.setWindowTitle(QStringLiteral("Orvane"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(300, 200);
    window.show();
    return app.exec();
}
