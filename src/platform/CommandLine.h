#pragma once
// The command-line conventions every Orvane program follows: "--help" and "--version" print to
// standard output and end the program with status 0; an option the program does not know ends it
// with a short usage message on standard error and status 2. Options come before the operands;
// "--" ends them, so an operand may begin with '-'.
#include <QString>
#include <QStringList>

#include <functional>

enum class CommandLineAction {
    Run,     // go on with the operands
    Help,    // "--help" or "-h"
    Version, // "--version"
    Unknown, // an option the program does not take (named in unknownOption)
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    QStringList operands;      // the arguments that are not options, in order
    QStringList passed;        // the program's own options (with their values), in order
    QString unknownOption;     // for CommandLineAction::Unknown
    bool valueMissing = false; // the unknown option is one of the program's own, given without its value
};

// How many values the program's own option takes (0 or 1), or -1 when it is not one of them.
using OptionArity = std::function<int(const QString& option)>;

// Scans args (without the program name). The first "--help"/"-h"/"--version" decides, as does the
// first unknown option; an own option whose value is missing counts as unknown (valueMissing). A lone "-"
// (standard input by custom) and a negative number ("-5") are operands. Only the arguments before
// the first operand are options.
CommandLine ParseCommandLine(const QStringList& args, const OptionArity& ownOption = {});

// The same for main()'s argc/argv, the program name skipped; arguments are decoded as local text.
CommandLine ParseCommandLine(int argc, const char* const* argv, const OptionArity& ownOption = {});

// The options QApplication takes itself (-display, -platform, -style, -reverse, ...; also spelled
// with two dashes), for a program whose own options are only the standard ones.
int QtOptionArity(const QString& option);

// The one-line complaint about an Unknown command line, without the program name:
// "unknown option --x" or "option -display needs a value".
QString CommandLineComplaint(const CommandLine& commandLine);

// "orvane 2.30.46" and the like: the first line of "--version".
QString VersionLine(const QString& programName);
