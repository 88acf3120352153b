/*
 * Sorts a program's arguments into its own options, operands and an action to take. The scan runs
 * left to right and asks the caller's arity function about each option that is not a standard one.
 * Help, version and unknown options return at once, leaving the operands empty but keeping the
 * options already passed.
 */
#include "platform/CommandLine.h"

#include "platform/Version.h"

CommandLine ParseCommandLine(const QStringList& args, const OptionArity& ownOption) {
    CommandLine out;
    qsizetype i = 0;
    for (; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--")) {
            ++i;
            break;
        }
        // A lone "-" (standard input by custom) and a negative number are operands.
        if (!a.startsWith(QLatin1Char('-')) || a.size() == 1 || a[1].isDigit()) {
            break; // the first operand ends the options
        }
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out.action = CommandLineAction::Help;
            return out;
        }
        if (a == QLatin1String("--version")) {
            out.action = CommandLineAction::Version;
            return out;
        }
        // Without an arity function no option is the program's own; calling an empty std::function
        // would throw.
        const int arity = ownOption ? ownOption(a) : -1;
        // The last value would sit at i + arity: with "-display" as the only argument that is 1,
        // equal to the size, so the value is missing.
        if (arity < 0 || (arity > 0 && i + arity >= args.size())) {
            out.action = CommandLineAction::Unknown;
            out.unknownOption = a;
            out.valueMissing = arity > 0;
            return out;
        }
        // Values are copied unexamined, so "--help" right after an option that takes a value is
        // that value.
        for (int k = 0; k <= arity; ++k) {
            out.passed << args[i + k];
        }
        // Skips the values only; the loop's own increment steps past the option.
        i += arity;
    }
    // Here i is at the first operand, just after "--", or at the end, which gives an empty list.
    out.operands = args.mid(i);
    return out;
}

CommandLine ParseCommandLine(int argc, const char* const* argv, const OptionArity& ownOption) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    return ParseCommandLine(args, ownOption);
}

int QtOptionArity(const QString& option) {
    static const QStringList withValue = {
        QStringLiteral("-platform"),
        QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"),
        QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"),
        QStringLiteral("-session"),
        QStringLiteral("-display"),
        QStringLiteral("-name"),
        QStringLiteral("-geometry"),
        QStringLiteral("-title"),
        QStringLiteral("-icon"),
        QStringLiteral("-style"),
        QStringLiteral("-stylesheet"),
    };
    static const QStringList flags = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                      QStringLiteral("-nograb"), QStringLiteral("-dograb")};
    // Dropping one dash lets both spellings match the same entry: "--style" is looked up as
    // "-style".
    const QString o = option.startsWith(QLatin1String("--")) ? option.mid(1) : option;
    if (withValue.contains(o)) {
        return 1;
    }
    return flags.contains(o) ? 0 : -1;
}

QString CommandLineComplaint(const CommandLine& commandLine) {
    return commandLine.valueMissing ? QStringLiteral("option %1 needs a value").arg(commandLine.unknownOption)
                                    : QStringLiteral("unknown option %1").arg(commandLine.unknownOption);
}

QString VersionLine(const QString& programName) {
    return programName + QLatin1Char(' ') + QLatin1String(kOrvaneVersionNumber);
}
