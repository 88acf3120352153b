#include "edge/IdleScheduler.h"

#include <QAbstractEventDispatcher>
#include <QThread>

IdleScheduler::IdleScheduler(QObject* parent) : QObject(parent) {
    m_again.setSingleShot(true);
    connect(&m_again, &QTimer::timeout, this, &IdleScheduler::run);
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(thread())) {
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &IdleScheduler::onAboutToBlock);
    }
}

void IdleScheduler::setEnabled(bool on) {
    m_enabled = on;
}

void IdleScheduler::requestAgain(int delayMs) {
    m_again.start(qMax(0, delayMs));
}

void IdleScheduler::onAboutToBlock() {
    if (m_justRan) {
        // The loop is idle again right after our own pass: nothing new happened, so wait.
        m_justRan = false;
        return;
    }
    if (m_scheduled || !m_enabled) {
        return;
    }
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &IdleScheduler::run, Qt::QueuedConnection);
}

void IdleScheduler::run() {
    m_scheduled = false;
    if (!m_enabled) {
        return;
    }
    m_justRan = true;
    Q_EMIT idle();
}
