/*
 * Writes the desktop entry that starts a program at login. registerProgram picks the file path,
 * creates the folder and saves the text that desktopEntry builds. That text passes two layers in a
 * fixed order: quoteExecArgument first makes the target a single Exec argument, then escapeValue
 * keeps each inserted value on one line of the key file. A failure comes back as text in the
 * result, and ok is set only once the file is committed.
 */
#include "platform/x11/XdgAutostart.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A value of a desktop entry is one line: the escapes of the key-file format keep a backslash,
// a line break, a tab and a leading blank what they are.
QString escapeValue(const QString& v) {
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else if (c == u' ' && i == 0) {
            out += QStringLiteral("\\s");
        } else {
            out += c;
        }
    }
    return out;
}

QString configHomeFromEnvironment() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        return xdg;
    }
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

XdgAutostart::XdgAutostart(QString configHome) : FConfigHome(std::move(configHome)) {}

QString XdgAutostart::folder() const {
    // With no config home given, the environment is read at each call, so a later change of the
    // variable moves the folder.
    return (FConfigHome.isEmpty() ? configHomeFromEnvironment() : FConfigHome) + QStringLiteral("/autostart");
}

QString XdgAutostart::quoteExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument has to be written as "", or it would vanish from the command line.
    bool quote = argument.isEmpty();
    for (QChar c : argument) {
        if (reserved.contains(c)) {
            quote = true;
            break;
        }
    }
    QString out;
    for (QChar c : argument) {
        // Backslashes go in only between quotes, while % is doubled either way: a%b gives a%%b
        // without quotes, $x gives "\$x".
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) {
            out += u'\\';
        }
        // A field code starts with %; a literal one is doubled.
        if (c == u'%') {
            out += u'%';
        }
        out += c;
    }
    return quote ? u'"' + out + u'"' : out;
}

QString XdgAutostart::desktopEntry(const QString& name, const QString& target, const QString& arguments) {
    QString exec = quoteExecArgument(target);
    if (!arguments.trimmed().isEmpty()) {
        // The arguments are added unquoted and with % untouched, so the caller must pass them in
        // Exec syntax already.
        exec += u' ' + arguments;
    }
    const QString dir = QFileInfo(target).absolutePath();
    // Exec is escaped after quoting, so a backslash doubles twice: /a\b becomes "/a\\b", then
    // "/a\\\\b" in the file. The three values go into one arg call, which fills the places in a
    // single pass: a %1 inside a value is not taken for a placeholder.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "Path=%3\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(escapeValue(name), escapeValue(exec), escapeValue(dir));
}

AutostartResult XdgAutostart::registerProgram(const QString& target, const QString& linkName,
                                              const QString& arguments) {
    AutostartResult r;
    const QString dir = folder();
    // Only the file-name part of the name counts: the entry always lands in the autostart folder.
    QString name = QFileInfo(linkName).fileName();
    // Empty when linkName is empty or ends in a slash.
    if (name.isEmpty()) {
        name = QFileInfo(target).fileName();
    }
    r.file = dir + u'/' + name + QStringLiteral(".desktop");
    if (!QDir().mkpath(dir)) {
        r.error = QStringLiteral("フォルダー %1 を作成できません").arg(QDir::toNativeSeparators(dir));
        return r;
    }
    // QSaveFile writes to a temporary file and replaces the entry at commit, so an early return
    // leaves an existing entry as it was.
    QSaveFile f(r.file);
    if (!f.open(QIODevice::WriteOnly)) {
        r.error = f.errorString();
        return r;
    }
    // The result of write is not needed here: commit fails after a write error.
    f.write(desktopEntry(name, QFileInfo(target).absoluteFilePath(), arguments).toUtf8());
    if (!f.commit()) {
        r.error = f.errorString();
        return r;
    }
    r.ok = true;
    return r;
}

std::unique_ptr<Autostart> createPlatformAutostart() {
    return std::make_unique<XdgAutostart>();
}
