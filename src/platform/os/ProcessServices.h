#pragma once
// Process-level services of the operating system: handing over to the invoking user when
// started as root for someone else, and turning the graceful stop requests of the system
// (logout, shutdown, kill) into an ordinary signal on the event loop.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct RelaunchRequest {
    uint uid = 0;          // the user to run as
    QString program;       // full path
    QStringList arguments; // without the program
    QByteArray markerName; // set to "1" in the new process, so it never relaunches again
};

// Starts the program as the given user. POSIX: a child process takes the user's uid, primary
// group and supplementary groups and the user's HOME, USER and LOGNAME (the display variables
// are kept); it fails when the user does not exist, the identity cannot be taken or the program
// cannot be started, and the child then ends without running anything. Windows: started through
// the desktop shell, which runs it with the shell's own rights. Returns the new process id (0 when
// the shell does not tell it), or -1 with the reason in *error when given.
qint64 relaunchAsUser(const RelaunchRequest& request, QString* error = nullptr);

// The full path of the running program's file, found without a QCoreApplication (before one
// exists); argv0 is the fallback where the system cannot tell.
QString runningProgramPath(const char* argv0);

// What ReleaseFontFilePages gave back to the system.
struct FontPageRelease {
    int mappings = 0; // font file mappings released
    qint64 bytes = 0; // their resident size before the release
};

// Working-set trim, for once the first window has been painted: the process's mappings of font
// files (read-only views of files on disk, most of whose pages were touched once while the
// first texts were shaped and rendered, since the toolkit copies the tables it keeps and caches
// the glyphs it drew) are released from this process's resident memory. It does not make the
// fonts smaller nor drop the file from the system's file cache: the pages stay there, shared,
// and a page is mapped in again when a glyph not drawn yet needs it. Only mappings without any
// private copy of a page are released, so nothing the process wrote is lost. Linux:
// madvise(MADV_DONTNEED) on those mappings, found in /proc/self/smaps; other systems: nothing is
// released.
FontPageRelease ReleaseFontFilePages();

// The same for the libraries only the start runs, once it is over: ICU, whose code and data the
// start reads to learn the Japanese eras (kept afterwards in a table of the program's own), and
// expat, with which fontconfig reads its configuration. Their pages, clean views of the library
// files, map in again should anything run them later. Linux only, like the release above.
FontPageRelease ReleaseStartOnlyLibraryPages();
// Both releases above in one reading of the process's mappings, as the start makes them.
FontPageRelease ReleaseStartPages();

// A thread for short work done beside the start, which should run at once and in parallel with
// the thread that starts it. Linux puts a new thread on its creator's processor, where the two
// take turns until the scheduler moves one of them (measured at about 1.5 ms on a virtual
// machine, most of the work's own length); this one starts on one of the process's other
// processors, where it has any, and may then run anywhere again (so may the threads its work
// starts). Elsewhere it is an ordinary thread. Joined by join() or on destruction.
class SideThread {
public:
    explicit SideThread(std::function<void()> work);
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    void join();
    // The processor the thread was kept off when it started (the creator's at that moment), or
    // -1 where it could start anywhere.
    int keptOff() const { return FKeptOff; }
    // The processor the thread started on where it was kept off one, else -1; read after join().
    int startedOn() const;

private:
    struct Impl; // the system's thread
    std::unique_ptr<Impl> FImpl;
    int FKeptOff = -1;
};

// Emits terminationRequested on the event loop for SIGTERM, SIGINT and SIGHUP (console close,
// logoff and shutdown on Windows). Created once; lives until the process ends.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers (first call) and returns the one instance.
    static TerminationSignals* install();

    // False when the handlers could not be installed (the reason went to the log): the program
    // then ends on those signals the system's way, without its own closing steps.
    bool isActive() const { return FActive; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Installs the platform's handlers; false when they could not be.
    bool setUp();

    bool FActive = false;
};
