// The yardsticks for the processor time at rest, built like the program (optimised, same Qt):
//   idle_minimal_clock wake    a small frameless window whose one-second timer does nothing:
//                              what a Qt program costs just to wake once a second;
//   idle_minimal_clock clock   the same window as a label that shows the time, set anew every
//                              second: the least a Qt Widgets program showing a ticking clock does.
// bench/idle_cpu.sh runs both beside the program, each on a display of its own.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

#include <cstring>

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    const bool clock = argc > 1 && std::strcmp(argv[1], "clock") == 0;
    auto now = [] { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); };
    QLabel label(now());
    label.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    label.resize(70, 14);
    label.show();
    QTimer tick;
    // The program's tab clock is precise too: it wakes just after each full second.
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (clock) {
            label.setText(now());
        }
    });
    tick.start(1000);
    return app.exec();
}
