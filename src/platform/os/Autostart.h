#pragma once
// The entry that starts a program when the user logs in: an XDG autostart desktop entry on
// Linux, a shell link in the user's Startup folder on Windows. One abstract interface; the
// implementation is chosen by the build, and tests may substitute their own.
#include <QString>

#include <memory>

struct AutostartResult {
    bool ok = false;
    QString file;  // the entry written (or that could not be written)
    QString error; // why it could not be written; empty when ok
};

class Autostart {
public:
    virtual ~Autostart();
    // Writes (or replaces) the entry named linkName that starts target with arguments (may be
    // empty) in target's folder. Nothing is left half-written.
    virtual AutostartResult registerProgram(const QString& target, const QString& linkName,
                                            const QString& arguments) = 0;
};

// The platform's implementation, created on first use. Tests may replace it.
Autostart& autostart();
// Replaces the service returned by autostart() (nullptr restores the platform's).
void setAutostartForTesting(Autostart* service);
std::unique_ptr<Autostart> createPlatformAutostart();
