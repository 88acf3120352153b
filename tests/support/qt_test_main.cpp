// Test entry point: every test program gets one QApplication for its whole run, so tests can
// create widgets, fonts and pixmaps. Unit and widget tests run on the offscreen platform.
#include <QApplication>
#include <QByteArray>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // End-to-end tests drive the program on their own Xvfb over their own connection; the test
    // process itself needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // One pixel is one device pixel; scaling is the program's own business.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
