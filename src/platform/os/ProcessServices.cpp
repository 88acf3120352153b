// The parts of the process services that are the same on every system.
#include "platform/os/ProcessServices.h"

#include <QCoreApplication>

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals* TerminationSignals::install() {
    static TerminationSignals* instance = [] {
        auto* t = new TerminationSignals(QCoreApplication::instance());
        t->FActive = t->setUp();
        return t;
    }();
    return instance;
}
