#pragma once
// Process-level services of the operating system: handing over to the invoking user when
// started as root for someone else, and turning the graceful stop requests of the system
// (logout, shutdown, kill) into an ordinary signal on the event loop.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

struct RelaunchRequest {
    uint uid = 0;          // the user to run as
    QString program;       // full path
    QStringList arguments; // without the program
    QByteArray markerName; // set to "1" in the new process, so it never relaunches again
};

// Starts the program as the given user. POSIX: a child process takes the user's uid, primary
// group and supplementary groups and the user's HOME, USER and LOGNAME (the display variables
// are kept); it fails when the user does not exist or the identity cannot be taken, and the
// child then ends without running anything. Windows: started through the desktop shell, which
// runs it with the shell's own rights. Returns the new process id, or -1.
qint64 relaunchAsUser(const RelaunchRequest& request);

// Emits terminationRequested on the event loop for SIGTERM, SIGINT and SIGHUP (console close,
// logoff and shutdown on Windows). Created once; lives until the process ends.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers (first call) and returns the one instance.
    static TerminationSignals* install();

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    explicit TerminationSignals(QObject* parent = nullptr);
    void setUp();
};
