#pragma once
// Decisions the program takes once at start: which instance it is, where its data lives, and
// whether a root process must hand over to the user it was started for. Plain inputs, plain
// results; the main window and main() apply them.
#include "platform/os/WindowService.h"

#include <QProcessEnvironment>
#include <QString>

#include <functional>

class TFindControl;

// The class other instances find the main window by.
inline constexpr char kMainWindowClass[] = "TFRM_ORVANE";

// The instance number (the main window's Tag): 0 for the first running instance, 1..26 for the
// letters "A".."Z", 27 when all letters are taken. anotherInstanceRuns: a window of the main
// window's class other than our own exists. titleTaken(t): a window titled t exists.
int InstanceNumberFor(bool anotherInstanceRuns, const std::function<bool(const QString&)>& titleTaken,
                      const QString& caption);
// The caption suffix of an instance number: "" for 0, "#A".."#Z", "#[" for 27.
QString InstanceSuffix(int number);
// The instance number from the running windows (one reading of the desktop); ownWindow is our
// main window (already created, so its class is set), which never counts.
int AssignInstanceNumber(const QList<TopLevelWindowInfo>& windows, WindowId ownWindow, const QString& caption);
// The same over the windows of other programs that fc's window service lists.
int AssignInstanceNumber(TFindControl& fc, WindowId ownWindow, const QString& caption);

struct DataFolderPaths {
    QString dataFolder;       // <base>/<user>
    QString iniPath;          // <dataFolder>/<program name>.INI
    QString memoFolder;       // <dataFolder>/memo
    QString legacyIniPath;    // the settings file beside the program (earlier versions)
    QString legacyMemoFolder; // the memo folder beside the program
    bool underProgramData = false;
};

// Where the settings live. A program under the program-files folder ($ProgramFiles when set,
// else the system prefixes /usr/ and /opt/) keeps them in <program data>/<title>/<user>, with
// program data = $ProgramData when set, else $XDG_DATA_HOME, else ~/.local/share. A program
// anywhere else keeps them in <program folder>/<user>. A user name that could leave its folder
// ("", ".", "..", or one holding a path separator) is replaced by "user".
DataFolderPaths ResolveDataFolder(const QString& programFilePath, const QString& userName, const QString& appTitle,
                                  const QProcessEnvironment& env);

// A process whose effective user is root hands over to the user it was started for.
inline constexpr char kRelaunchMarker[] = "ORVANE_RELAUNCHED";
struct RelaunchDecision {
    bool relaunch = false;
    uint uid = 0;     // the user to run as
    QString userName; // as given by sudo, when known
};
// sudo (SUDO_UID, SUDO_USER) and pkexec (PKEXEC_UID) name the invoking user. A real root
// session (no such variable, or the invoking user is root too) runs normally; a process started
// by a relaunch (kRelaunchMarker set) never relaunches again.
RelaunchDecision DecideRelaunch(uint effectiveUid, const QProcessEnvironment& env);

// Whether the session bus could only be reached by starting one while nothing installed can start
// it: no bus address is given (DBUS_SESSION_BUS_ADDRESS unset), the user's runtime folder
// ($XDG_RUNTIME_DIR) holds no "bus", and no "dbus-launch" is in /usr/bin nor in any folder of
// PATH (an empty entry is the current folder; without PATH, /bin and /usr/bin). exists(path) tells
// whether a file is there.
bool SessionBusUnreachable(const QProcessEnvironment& env, const std::function<bool(const QString&)>& exists);
