/*
 * Works out start-up answers from values handed in: the instance number, the data folder's paths,
 * whether a root process hands over to another user, and whether a session bus is out of reach.
 * The instance number goes from a desktop reading through a list of windows to a search for the
 * first free caption suffix. The functions keep no state between calls, and file and title checks
 * come in as callbacks, so the results can be checked without a desktop. Acting on an answer is
 * left to the caller.
 */
#include "edge/StartupDecisions.h"

#include "widgets/FindControl.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Tries the suffixes in order and stops at the first free one, so a gap is filled again: with "#A"
// and "#C" taken, the result is 2. Without another instance no title is looked at.
int InstanceNumberFor(bool anotherInstanceRuns, const std::function<bool(const QString&)>& titleTaken,
                      const QString& caption) {
    if (!anotherInstanceRuns) {
        return 0;
    }
    for (int n = 1; n <= 26; ++n) {
        if (!titleTaken(caption + InstanceSuffix(n))) {
            return n;
        }
    }
    return 27;
}

QString InstanceSuffix(int number) {
    if (number < 1) {
        return {};
    }
    // 64 is the code before "A": 1 gives 65, "A"; 26 gives 90, "Z"; 27 gives 91, "[".
    return QStringLiteral("#") + QChar(char16_t(64 + number));
}

int AssignInstanceNumber(const QList<TopLevelWindowInfo>& windows, WindowId ownWindow, const QString& caption) {
    const QString mainClass = QString::fromLatin1(kMainWindowClass);
    const bool another = std::any_of(windows.begin(), windows.end(), [&](const TopLevelWindowInfo& w) {
        return w.className == mainClass && w.id != ownWindow;
    });
    return InstanceNumberFor(
        another,
        [&windows](const QString& title) {
            // Titles are compared whole and whatever the window's class, so a window of another
            // program with the same title also takes the letter.
            return std::any_of(windows.begin(), windows.end(),
                               [&title](const TopLevelWindowInfo& w) { return w.title == title; });
        },
        caption);
}

int AssignInstanceNumber(TFindControl& fc, WindowId ownWindow, const QString& caption) {
    // One reading of the desktop answers every question: each reading costs round trips to the
    // display server, and our own windows (none of which can be another instance's nor carry a
    // letter yet) need not be read at all.
    return AssignInstanceNumber(fc.Service().topLevelWindowsOfOthers(), ownWindow, caption);
}

namespace {

// The closing slash lets callers append names directly and makes a folder match a prefix that ends
// in one: "/opt" becomes "/opt/".
QString withSlash(QString path) {
    path = QDir::fromNativeSeparators(path);
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    return path;
}

QString safeUserName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        return QStringLiteral("user");
    }
    return name;
}

} // namespace

DataFolderPaths ResolveDataFolder(const QString& programFilePath, const QString& userName, const QString& appTitle,
                                  const QProcessEnvironment& env) {
    const QFileInfo program(programFilePath);
    // The path is made absolute without resolving symbolic links, so a linked program counts as
    // living where the link is.
    const QString programFolder = withSlash(program.absolutePath());

    // An empty variable counts as unset: every folder would begin with it.
    QStringList programFiles;
    const QString pf = env.value(QStringLiteral("ProgramFiles"));
    if (!pf.isEmpty()) {
        programFiles << QDir::fromNativeSeparators(pf);
    } else {
        // The closing slashes keep a sibling such as "/usrdata/" from matching "/usr/".
        programFiles << QStringLiteral("/usr/") << QStringLiteral("/opt/");
    }
    bool installed = false;
    for (const QString& prefix : programFiles) {
        if (programFolder.startsWith(prefix, Qt::CaseSensitive)) {
            installed = true;
        }
    }

    DataFolderPaths out;
    QString base = programFolder;
    if (installed) {
        QString programData = env.value(QStringLiteral("ProgramData"));
        if (programData.isEmpty()) {
            programData = env.value(QStringLiteral("XDG_DATA_HOME"));
        }
        // The base-directory rules ignore a relative XDG_DATA_HOME.
        if (programData.isEmpty() || QDir::isRelativePath(QDir::fromNativeSeparators(programData))) {
            programData =
                withSlash(env.value(QStringLiteral("HOME"), QDir::homePath())) + QStringLiteral(".local/share");
        }
        base = withSlash(programData) + appTitle + QLatin1Char('/');
        out.underProgramData = true;
    }
    // For /opt/orvane/orvane, title "Orvane", user "u1", HOME=/home/u1 and neither data variable
    // set, this is /home/u1/.local/share/Orvane/u1.
    out.dataFolder = base + safeUserName(userName);
    // Only the last extension is dropped: "tool.v2.bin" gives "tool.v2.INI".
    const QString iniName = program.completeBaseName() + QStringLiteral(".INI");
    out.iniPath = out.dataFolder + QLatin1Char('/') + iniName;
    out.memoFolder = out.dataFolder + QStringLiteral("/memo");
    out.legacyIniPath = programFolder + iniName;
    out.legacyMemoFolder = programFolder + QStringLiteral("memo");
    return out;
}

RelaunchDecision DecideRelaunch(uint effectiveUid, const QProcessEnvironment& env) {
    RelaunchDecision d;
    if (effectiveUid != 0 || env.contains(QString::fromLatin1(kRelaunchMarker))) {
        return d;
    }
    bool ok = false;
    uint uid = 0;
    const QString sudoUid = env.value(QStringLiteral("SUDO_UID"));
    // A non-empty SUDO_UID decides alone: PKEXEC_UID is not consulted even if the former is no
    // number. By way of pkexec the name stays empty and only the uid is known.
    if (!sudoUid.isEmpty()) {
        uid = sudoUid.toUInt(&ok);
        d.userName = env.value(QStringLiteral("SUDO_USER"));
    } else {
        const QString pkexecUid = env.value(QStringLiteral("PKEXEC_UID"));
        if (!pkexecUid.isEmpty()) {
            uid = pkexecUid.toUInt(&ok);
        }
    }
    // ok is still false when neither variable was set, and toUInt clears it for text that is no
    // number or does not fit. The name is cleared so that a refusal carries no leftover user.
    if (!ok || uid == 0) {
        d.userName.clear();
        return d; // a real root session, or nothing usable to hand over to
    }
    d.relaunch = true;
    d.uid = uid;
    return d;
}

bool SessionBusUnreachable(const QProcessEnvironment& env, const std::function<bool(const QString&)>& exists) {
    if (env.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"))) {
        return false;
    }
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && exists(runtime + QStringLiteral("/bus"))) {
        return false;
    }
    const QString launcher = QStringLiteral("dbus-launch");
    if (exists(QStringLiteral("/usr/bin/") + launcher)) {
        return false;
    }
    const QString path =
        env.contains(QStringLiteral("PATH")) ? env.value(QStringLiteral("PATH")) : QStringLiteral("/bin:/usr/bin");
    // split keeps empty parts: "/a::/b" is tried as /a, the current folder, then /b.
    for (const QString& folder : path.split(QLatin1Char(':'))) {
        if (exists((folder.isEmpty() ? QStringLiteral(".") : folder) + QLatin1Char('/') + launcher)) {
            return false;
        }
    }
    return true;
}
