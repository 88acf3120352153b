#pragma once
// Autostart through an XDG desktop entry: <config home>/autostart/<name>.desktop, where the
// config home is $XDG_CONFIG_HOME, or ~/.config when that is unset or not absolute.
#include "platform/os/Autostart.h"

class XdgAutostart : public Autostart {
public:
    // configHome empty: the user's config home from the environment.
    explicit XdgAutostart(QString configHome = {});

    AutostartResult registerProgram(const QString& target, const QString& linkName, const QString& arguments) override;

    // The autostart folder used.
    QString folder() const;

    // The whole entry: Type, Name, Exec (target quoted as an argument, then arguments as given),
    // Path (target's folder).
    static QString desktopEntry(const QString& name, const QString& target, const QString& arguments);
    // One argument of an Exec line, quoted when it holds a reserved character.
    static QString quoteExecArgument(const QString& argument);

private:
    QString FConfigHome;
};
