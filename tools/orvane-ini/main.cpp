// orvane-ini: reads and edits Orvane's INI files (settings and memos) from a shell, through the
// same service the program uses, so encodings, locking and atomic replace behave the same.
// Values are raw: exactly what the service stores and returns, without the program's value layer.
#include "platform/CommandLine.h"
#include "platform/PrivateProfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

const char* const kUsage = "usage: orvane-ini FILE get SECTION KEY [DEFAULT]\n"
                           "       orvane-ini FILE set SECTION KEY VALUE\n"
                           "       orvane-ini FILE delete SECTION KEY\n"
                           "       orvane-ini FILE erase SECTION\n"
                           "       orvane-ini FILE keys SECTION\n"
                           "       orvane-ini FILE sections\n"
                           "       orvane-ini --help | --version\n"
                           "Values are printed and taken raw, in UTF-8. Exit status: 0 done, 1 usage error or a\n"
                           "value that cannot be stored, 2 the file cannot be written or an unknown option.\n";

// Returns 1 for callers that pass it on; the unknown-option case in main drops it and returns 2
// instead.
int usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

// Writes by length, so a NUL inside a value does not cut the line short.
void printLine(const QString& s) {
    const QByteArray b = s.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fputc('\n', stdout);
}

// Turns a write result into the exit status. The failure kind is told apart by the words "line
// break" in why: with them the value is at fault and the status is 1, otherwise the file is and it
// is 2. Rewording that message in the service changes the status.
int reportWrite(bool ok, const QString& file, const QString& why) {
    if (ok) {
        return 0;
    }
    const bool lineBreak = why.contains(QStringLiteral("line break"));
    std::fprintf(stderr, "orvane-ini: %s %s: %s\n", lineBreak ? "cannot store this in" : "cannot write",
                 file.toUtf8().constData(), why.toUtf8().constData());
    return lineBreak ? 1 : 2;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine cl = ParseCommandLine(argc, argv);
    switch (cl.action) {
    case CommandLineAction::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case CommandLineAction::Version:
        printLine(VersionLine(QStringLiteral("orvane-ini")));
        return 0;
    case CommandLineAction::Unknown:
        std::fprintf(stderr, "orvane-ini: %s\n", CommandLineComplaint(cl).toLocal8Bit().constData());
        usage();
        return 2;
    case CommandLineAction::Run:
        break;
    }
    const QStringList& a = cl.operands;
    // Guards a[0] and a[1] below.
    if (a.size() < 2) {
        return usage();
    }
    const QString file = a[0];
    const QString cmd = a[1];
    // "f.ini get S K D" has five operands, so n is 3. Each branch tests n before it touches a[2]
    // and up, which keeps the indexing in range.
    const qsizetype n = a.size() - 2; // operands after the command
    QString why;

    // The status is 0 whether or not the key exists, so a script can tell only by passing a
    // DEFAULT that it recognises.
    if (cmd == QLatin1String("get") && (n == 2 || n == 3)) {
        printLine(PrivateProfile::readString(file, a[2], a[3], n == 3 ? a[4] : QString()));
        return 0;
    }
    if (cmd == QLatin1String("set") && n == 3) {
        // reportWrite takes why by reference, so it reads the text stored through &why whatever
        // the order in which the arguments are evaluated. Taken by value, it could be copied while
        // still empty.
        return reportWrite(PrivateProfile::writeString(file, a[2], a[3], a[4], &why), file, why);
    }
    if (cmd == QLatin1String("delete") && n == 2) {
        return reportWrite(PrivateProfile::deleteKey(file, a[2], a[3], &why), file, why);
    }
    if (cmd == QLatin1String("erase") && n == 1) {
        return reportWrite(PrivateProfile::eraseSection(file, a[2], &why), file, why);
    }
    // An empty list prints nothing and still exits with 0.
    if (cmd == QLatin1String("keys") && n == 1) {
        for (const QString& k : PrivateProfile::sectionKeys(file, a[2])) {
            printLine(k);
        }
        return 0;
    }
    if (cmd == QLatin1String("sections") && n == 0) {
        for (const QString& s : PrivateProfile::sectionNames(file)) {
            printLine(s);
        }
        return 0;
    }
    // Reached by an unknown command and by a known one with the wrong operand count, such as set
    // without VALUE.
    return usage();
}
