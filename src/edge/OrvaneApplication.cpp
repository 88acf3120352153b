#include "edge/OrvaneApplication.h"

#include "edge/Guarded.h"

#include <QEvent>
#include <QThread>

#include <exception>
#include <utility>

OrvaneApplication::OrvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

std::atomic<quint64> OrvaneApplication::FDelivered{0};

bool OrvaneApplication::BeforeNextEvent(std::function<void()> f) {
    auto* app = dynamic_cast<OrvaneApplication*>(QCoreApplication::instance());
    if (!app) {
        return false;
    }
    app->FBeforeNextArmed.store(false, std::memory_order_relaxed);
    app->FBeforeNext = std::move(f);
    app->FBeforeNextArmed.store(bool(app->FBeforeNext), std::memory_order_relaxed);
    return true;
}

bool OrvaneApplication::notify(QObject* receiver, QEvent* e) {
    FDelivered.fetch_add(1, std::memory_order_relaxed);
    if (FBeforeNextArmed.load(std::memory_order_relaxed) && QThread::currentThread() == thread()) {
        FBeforeNextArmed.store(false, std::memory_order_relaxed);
        std::exchange(FBeforeNext, {})();
    }
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
        // Every command reports its own errors; reaching here is a fault. The event is dropped
        // and the calendar keeps running, which loses less than ending the program would.
        LogError(QStringLiteral("unhandled error in event %1 for %2:")
                     .arg(int(e->type()))
                     .arg(receiver ? receiver->objectName() : QString()),
                 QString::fromUtf8(ex.what()));
    } catch (...) {
        // The same, for an error that carries no message.
        LogError(QStringLiteral("unhandled error in event %1:").arg(int(e->type())), QStringLiteral("(unknown)"));
    }
    return false;
}
