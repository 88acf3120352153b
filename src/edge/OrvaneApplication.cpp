#include "edge/OrvaneApplication.h"

#include "edge/Guarded.h"

#include <QEvent>

#include <exception>

OrvaneApplication::OrvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

std::atomic<quint64> OrvaneApplication::FDelivered{0};

bool OrvaneApplication::notify(QObject* receiver, QEvent* e) {
    FDelivered.fetch_add(1, std::memory_order_relaxed);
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
