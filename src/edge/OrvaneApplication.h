#pragma once
// The application object: an error that a handler let through is logged here as the last
// resort, and the event loop goes on, instead of ending the program.
#include <QApplication>

class OrvaneApplication : public QApplication {
public:
    OrvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;
};
