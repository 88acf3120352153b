#include "edge/IdleScheduler.h"

#include "edge/OrvaneApplication.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <utility>

IdleScheduler::IdleScheduler(QObject* parent) : QObject(parent) {
    FAgain.setSingleShot(true);
    // Exact, so that a pass asked for at the time of another timer wakes the program once.
    FAgain.setTimerType(Qt::PreciseTimer);
    connect(&FAgain, &QTimer::timeout, this, &IdleScheduler::run);
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(thread())) {
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &IdleScheduler::onAboutToBlock);
    }
}

void IdleScheduler::setEnabled(bool on) {
    FEnabled = on;
}

void IdleScheduler::requestAgain(int delayMs) {
    FAgain.start(qMax(0, delayMs));
}

void IdleScheduler::skipPassUnlessEvents() {
    FSkipArmed = true;
    FSkipEvents = OrvaneApplication::EventsDelivered();
}

void IdleScheduler::onAboutToBlock() {
    if (std::exchange(FSkipArmed, false) && OrvaneApplication::EventsDelivered() == FSkipEvents) {
        return;
    }
    if (FJustRan) {
        // The loop is idle again right after our own pass: nothing new happened, so wait.
        FJustRan = false;
        return;
    }
    if (FScheduled || !FEnabled) {
        return;
    }
    FScheduled = true;
    QMetaObject::invokeMethod(this, &IdleScheduler::run, Qt::QueuedConnection);
}

void IdleScheduler::run() {
    FScheduled = false;
    if (!FEnabled) {
        return;
    }
    FJustRan = true;
    Q_EMIT idle();
}
